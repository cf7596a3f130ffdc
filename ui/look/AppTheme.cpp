#include "ui/look/AppTheme.h"

#include "models/Identifiers.h"

#include <BinaryData.h>

namespace
{
// The theme colours in file order, with the built-in defaults the look-and-feel starts from.
struct NamedColour { const char* name; juce::uint32 argb; };
constexpr NamedColour builtInColours[] = {
    { "Surface 0", 0xFF0D0D0D }, { "Surface 1", 0xFF101010 }, { "Surface 2", 0xFF0D0D0D },
    { "On Surface", 0xFFB9C5C6 }, { "ControlBar Surface", 0xFF000000 }, { "On ControlBar", 0xFFC9AC5C },
    { "ControlBar Text", 0xDEE7E7FF }, { "Control Primary", 0xFFCEAF5A }, { "On Primary", 0xFF000000 },
    { "Control Surface", 0xFF1A1A1A }, { "On Control", 0xFFCEAF5A }, { "Group Title", 0xE7CEAF5A },
    { "Outline", 0xFF9C8441 }, { "Audio Waveform BG", 0xFF1C1D1D }, { "Audio Waveform", 0xFF5FB7FF },
    { "Bar Line Color", 0xCCE3E3E3 }, { "Playhead", 0xFFCEAF5A }, { "Drag Reference Line", 0xFF5C9DF4 },
    { "Menu Surface", 0xFF1B242E }, { "On Menu", 0xFFEBC661 }, { "Display Screen", 0xFF000000 },
    { "On Display Screen", 0xFFCEAF5A }, { "Tooltip Surface", 0x9E141414 }, { "On Tooltip", 0xFFF4F4F4 },
    { "Time Bar BG", 0xFF263238 }, { "On Time Bar", 0xFFD3D3D3 },
};
} // namespace

AppTheme::AppTheme()
    : m_themeTree (IDs::ColorTheme)
{
    m_themeTree.setProperty (IDs::UiFontName, "Roboto; 13.0", nullptr);
    m_themeTree.setProperty (IDs::MarkerColorSchemeName, 1, nullptr);

    for (const auto& colour : builtInColours)
        getColourValue (colour.name) = juce::String::toHexString ((int) colour.argb);
}

juce::Value AppTheme::getColourValue (const juce::String& colourName)
{
    auto entry = m_themeTree.getChildWithProperty (IDs::name, colourName);

    if (! entry.isValid())
    {
        entry = juce::ValueTree (IDs::COLOR, { { IDs::name, colourName } });
        m_themeTree.appendChild (entry, nullptr);
    }

    return entry.getPropertyAsValue (IDs::color, nullptr);
}

void AppTheme::installDefaultThemes (const juce::File& themesFolder)
{
    if (! themesFolder.isDirectory())
        themesFolder.createDirectory();

    if (! themesFolder.isDirectory())
        return;

    // Every entry lies under "themes/", so unpacking into the parent fills the folder. A theme the user
    // already has, edited or not, stays as it is.
    juce::MemoryInputStream archiveData (BinaryData::themes_zip, (size_t) BinaryData::themes_zipSize, false);
    juce::ZipFile archive (archiveData);
    archive.uncompressTo (themesFolder.getParentDirectory(), false);
}
