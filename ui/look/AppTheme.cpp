/*
 * Holds the colour theme as a value tree of named colour entries plus a font and a marker-scheme
 * property, and mirrors each change of that tree into a look-and-feel. The constructor gives every
 * colour in fileOrder an entry, taken from the look-and-feel's current colours, and only then
 * starts listening. From then on any tree change calls applyToLookAndFeel, which rebuilds the full
 * colour array by name. loadFromXml copies a parsed theme onto the existing tree while m_suspended
 * holds the pushes back, then pushes once. loadThemeFile and the folder helpers find, create and
 * fill the themes folder it reads from.
 */
#include "ui/look/AppTheme.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/MainWindow.h"

#include <BinaryData.h>

namespace
{
// The theme colours in file order (the order of a theme file and of the tree).
constexpr const char* fileOrder[] = {
    "Surface 0", "Surface 1", "Surface 2", "On Surface", "ControlBar Surface", "On ControlBar",
    "ControlBar Text", "Control Primary", "On Primary", "Control Surface", "On Control", "Group Title",
    "Outline", "Audio Waveform BG", "Audio Waveform", "Bar Line Color", "Playhead", "Drag Reference Line",
    "Menu Surface", "On Menu", "Display Screen", "On Display Screen", "Tooltip Surface", "On Tooltip",
    "Time Bar BG", "On Time Bar",
};

/** Makes target's properties those of source: missing ones removed, the others set. */
void copyPropertiesOnto (const juce::ValueTree& source, juce::ValueTree target)
{
    // Runs backwards because removing a property shifts the indices of those after it.
    for (int i = target.getNumProperties(); --i >= 0;)
    {
        const auto name = target.getPropertyName (i);
        if (! source.hasProperty (name))
            target.removeProperty (name, nullptr);
    }

    // Values are set after the removals, so a property present in both ends up with source's
    // value.
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        target.setProperty (name, source[name], nullptr);
    }
}
} // namespace

AppTheme::AppTheme()
    : m_themeTree (IDs::ColorTheme)
{
    m_themeTree.setProperty (IDs::UiFontName, makeDefaultUiFont().toString(), nullptr);
    m_themeTree.setProperty (IDs::MarkerColorSchemeName, 1, nullptr);

    // The colours the application's look-and-feel holds now: its built-in defaults at start-up.
    const auto* lookAndFeel = getTargetLookAndFeel();
    // Used only when no look-and-feel can be reached yet, for example before the application
    // object exists.
    const auto defaults = AppLookAndFeel::getDefaultThemeColours();

    for (const auto* name : fileOrder)
    {
        const auto id = AppLookAndFeel::getThemeColourId (name);
        const auto colour = lookAndFeel != nullptr ? lookAndFeel->findColour (id)
                                                   : juce::Colour (defaults[(size_t) (id - AppLookAndFeel::surface0ColourId)]);
        // Stored as unpadded hex text: opaque red 0xFFFF0000 becomes "ffff0000", while 0x00112233
        // becomes "112233"; getHexValue32 reads both back to the same number.
        getColourValue (name) = juce::String::toHexString ((int) colour.getARGB());
    }

    // Registered after seeding, so the constructor's own 26 appends and writes do not each trigger
    // a push.
    m_themeTree.addListener (this);
}

AppTheme::~AppTheme()
{
    // The look-and-feel's theme pointer is cleared only when it points at this object, which
    // leaves another theme's registration alone.
    if (m_lookAndFeel != nullptr && m_lookAndFeel->getTheme() == this)
        m_lookAndFeel->SetTheme (nullptr);

    m_themeTree.removeListener (this);
}

juce::Value AppTheme::getColourValue (const juce::String& colourName)
{
    // With duplicate names the first matching child wins, and the same one is found on every call.
    auto entry = m_themeTree.getChildWithProperty (IDs::name, colourName);

    if (! entry.isValid())
    {
        entry = juce::ValueTree (IDs::COLOR, { { IDs::name, colourName } });
        m_themeTree.appendChild (entry, nullptr);
    }

    // The returned Value writes through to the tree, so an edit made through it reaches
    // valueTreePropertyChanged and the look-and-feel.
    return entry.getPropertyAsValue (IDs::color, nullptr);
}

juce::StringArray AppTheme::getColourNames() const
{
    juce::StringArray names;
    // Tree order is fileOrder after construction, followed by any entry that getColourValue added
    // later.
    for (const auto& child : m_themeTree)
        names.add (child[IDs::name].toString());
    return names;
}

AppLookAndFeel* AppTheme::getTargetLookAndFeel() const
{
    if (m_lookAndFeel != nullptr)
        return m_lookAndFeel;

    auto* app = TheApp::getApp();
    return app != nullptr ? &app->m_lookAndFeel : nullptr;
}

void AppTheme::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // While loadFromXml is copying, the many single property changes are ignored and one push
    // follows at the end.
    if (! m_suspended)
        applyToLookAndFeel();
}

void AppTheme::applyToLookAndFeel()
{
    // Zero-filled, so a colour with no entry in the tree is sent as 0.
    std::array<juce::uint32, AppLookAndFeel::numThemeColours> argb {};
    const auto& names = AppLookAndFeel::getThemeColourNames();

    for (size_t k = 0; k < argb.size(); ++k)
    {
        // Looked up by name in the look-and-feel's own order, so the order of the tree's children
        // does not matter here.
        const auto entry = m_themeTree.getChildWithProperty (IDs::name, juce::String (names[k]));
        if (entry.isValid())
            argb[k] = (juce::uint32) entry[IDs::color].toString().getHexValue32();
    }

    auto* lookAndFeel = getTargetLookAndFeel();
    if (lookAndFeel == nullptr)
        return;

    lookAndFeel->setThemeColours (argb.data());

    // Only the application's own look-and-feel leads to the main window being told; a
    // look-and-feel set with setLookAndFeel gets the colours but no window notice.
    if (auto* app = TheApp::getApp(); app != nullptr && lookAndFeel == &app->m_lookAndFeel)
        if (auto* window = app->getMainWindow())
            window->sendLookAndFeelChange();
}

bool AppTheme::loadFromXml (const juce::XmlElement& xml)
{
    // The tag is compared with the tree type without regard to case.
    if (! xml.getTagName().equalsIgnoreCase (m_themeTree.getType().toString()))
        return false;

    m_suspended = true;
    const auto source = juce::ValueTree::fromXml (xml);
    // Root properties such as the font and the marker scheme take the file's values, and those the
    // file lacks are removed.
    copyPropertiesOnto (source, m_themeTree);

    // Only existing entries are updated: a colour in the file with no entry here is not added, and
    // an entry the file lacks keeps its colour.
    for (int i = m_themeTree.getNumChildren(); --i >= 0;)
    {
        auto entry = m_themeTree.getChild (i);
        const auto match = source.getChildWithProperty (IDs::name, entry[IDs::name]);

        if (match.isValid())
            copyPropertiesOnto (match, entry);
    }

    m_suspended = false;
    applyToLookAndFeel();
    return true;
}

bool AppTheme::loadThemeFile (const juce::String& fileName)
{
    const auto folder = getThemesFolder();
    // withFileExtension replaces any extension, so both "Dark" and "Dark.xml" become "Dark.theme".
    const auto file = folder.getChildFile (fileName).withFileExtension (".theme");

    // Only a theme inside the themes folder is read, whatever the setting holds.
    if (! file.isAChildOf (folder) || ! file.existsAsFile())
        return false;

    // A damaged file is refused whole: the parser would hand back the part it understood, and it
    // says nothing about a file that stops inside its first tag.
    const auto text = file.loadFileAsString();
    juce::XmlDocument document (text);
    const auto xml = document.getDocumentElement();
    // The trailing '>' test catches text cut off partway through; only after every check passes is
    // the tree touched.
    return xml != nullptr && document.getLastParseError().isEmpty() && text.trimEnd().endsWithChar ('>')
        && loadFromXml (*xml);
}

juce::File AppTheme::getThemesFolder()
{
    auto folder = m_themesFolder;

    // With no folder set, "themes" beside the settings file is used; if the settings are not
    // available either, an empty File comes back.
    if (folder == juce::File())
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr && app->m_settings->m_propertiesFile != nullptr)
            folder = app->m_settings->m_propertiesFile->getFile().getSiblingFile ("themes");

    // Default themes are installed only when the folder is first created, so themes deleted from
    // an existing folder are not put back.
    if (folder != juce::File() && ! folder.exists())
    {
        folder.createDirectory();
        installDefaultThemes (folder);
    }

    return folder;
}

void AppTheme::refreshThemeList()
{
    const auto folder = getThemesFolder();
    juce::Array<juce::File> found;

    if (folder.isDirectory())
        found = folder.findChildFiles (juce::File::findFiles, false, "*.theme");

    // The folder's own order is whatever the file system keeps; the themes page lists by name.
    struct ByNameIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            // Natural order, so "Theme 2" sorts before "Theme 10".
            return a.getFileName().compareNatural (b.getFileName());
        }
    } byName;
    found.sort (byName);

    // Paths are compared without regard to case, and the stored list is swapped only when the
    // count or some path differs.
    bool same = found.size() == m_themeFiles.size();
    for (int i = 0; same && i < found.size(); ++i)
        same = found[i].getFullPathName().equalsIgnoreCase (m_themeFiles[i].getFullPathName());

    if (! same)
        m_themeFiles = found;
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
    // With overwriting off, existing files of the same name are kept.
    archive.uncompressTo (themesFolder.getParentDirectory(), false);
}

std::unique_ptr<juce::XmlElement> AppTheme::parseFallbackTheme()
{
    // Returns null when the embedded text does not parse.
    return juce::XmlDocument::parse (juce::String::createStringFromData (BinaryData::FallbackTheme_theme,
                                                                         BinaryData::FallbackTheme_themeSize));
}
