// The settings file as start-up reads it, in a home of its own.
#include "../FuzzSupport.h"

#include "document/AppSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    static const bool homeSet = []
    {
        const auto home = fuzz::scratchFolder().getChildFile ("home");
        home.getChildFile (".local/share/Trash/files").createDirectory();
        return setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }();
    fuzz::initialiseJuce();
    juce::ignoreUnused (homeSet);

    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    const auto file = options.getDefaultFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);

    {
        AppSettings settings (options);
        juce::ignoreUnused (settings.getZoomRefPt(), settings.getAutoScroll(), settings.getMouseWheelAction(),
                            AppSettings::getChordNotationFormat (settings.m_appSettings));
    }

    // The copies kept of unreadable files would pile up over a run.
    for (const auto& copy : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable*"))
        copy.deleteFile();

    return 0;
}
