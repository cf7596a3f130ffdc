/*
 * Builds the "General" settings page from a static table of row descriptions and writes the edited
 * values back. The constructor copies each described setting, plus two settings that have no row,
 * into a map of Values keyed by name; createProperties must run after that, because every row is
 * bound to one of those Values. The quality row appears only when the chosen stem format has
 * quality options. A format change resets the quality, rebuilds the rows and lays them out again.
 * resized stacks the rows with a rough estimate for labels that wrap. applySettings copies the map
 * into the two settings trees and pushes some values straight into models and view hooks.
 */
#include "ui/settings/GeneralSettingsComponent.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "document/AppSettings.h"
#include "stems/SaveAudioFilesJob.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/LabelPropertyComponent.h"
#include "ui/settings/FilePathPropertyComponent.h"
#include "ui/tracks/LaneScaleFactor.h"

#include <cmath>
#include <vector>

namespace
{
// Chooses the property component class that makeRow builds for a row.
enum class Kind
{
    heading,
    folder,
    toggle,
    choice,
    quality // the stem format's quality, present only when the format has quality options
};

struct Choice
{
    juce::String name;
    juce::var value;
};

struct RowSpec
{
    // Headings carry only a label, and the quality entry carries nothing; both have a null key.
    Kind kind;
    const char* label = "";
    const juce::Identifier* key = nullptr;
    bool uiState = false; // lives in "UiState" rather than "AppSettings"
    // Its var type (bool, int, double or string) picks the conversion readSetting applies to a
    // stored value.
    juce::var defaultValue;
    // Each choice pairs a shown name with the value stored when it is picked; the list order is
    // the display order, independent of the values (for example, "Chord Notation" shows 0, 2, 1).
    std::vector<Choice> choices;
    const char* help = "";
};

// The stored values of "Track UI Height" and "Bottom Panel UI Height" are single-precision numbers
// widened to double, so a stored factor matches a choice only when it is exactly one of them.
const std::vector<RowSpec>& rowSpecs()
{
    // The order of this table is the order of the rows on the page. The Kind::quality entry only
    // marks where the quality row goes; its data comes from qualitySpec.
    static const std::vector<RowSpec> specs {
    { Kind::heading, "File Locations" },
    { Kind::folder, "Song Path", &IDs::SongDir, false, {}, {},
      "Set this to the directory you want to save your Quavero (.song) files to." },
    { Kind::folder, "Audio Path", &IDs::AudioDir, false, {}, {},
      "Set this to the directory that contains all your music audio files." },
    { Kind::folder, "Other Audio Path", &IDs::OtherDir, false, {}, {},
      "This can be set to another directory that contains audio files. The File Browser (in the side pane) will display this directory when it's 'Other' button is activated." },
    { Kind::folder, "Playlist Path", &IDs::PlaylistDir, false, {}, {},
      "Set this to the directory you want to save your Quavero Playlist (.qvpl) files to." },
    { Kind::folder, "Stem Cache Path", &IDs::StemCacheDir, false, {}, {},
      "This is the directory where you want the generated Stem audio files to be saved." },
    { Kind::toggle, "Save Stems to Song project", &IDs::SaveStemsToSongFolder, false, false, {},
      "If checked, then Stems will be saved to the song's project folder; otherwise, stems will be saved to the 'Stem Cache Path' set above. If checked, any Stems saved to the 'Stem Cache Path' will automatically be migrated to the song song's folder when the file is opened." },
    { Kind::toggle, "Copy audio to Song project", &IDs::CopyAudioToSongFolder, false, false, {},
      "If checked, the audio file will be copied to the song's project folder. This helps keep the song file completely self contained. Your original audio file still exists where it currently is." },
    { Kind::choice, "Stem save format", &IDs::StemAudioFormat, false, "flac", { { "flac", "flac" }, { "ogg", "ogg" }, { "wav", "wav" } },
      "Select the format to use when saving stem files:\n  Flac: lossless, smaller than wav\n  Ogg: lossy but small\n  Wav: lossless but larger than flac\n" },
    { Kind::quality },
    { Kind::toggle, "Songs mirror audio dir", &IDs::MirrorAudioDirForSongs, true, true, {},
      "When saving new songs, if this is checked, the song will be saved into a directory named the same as the directory the audio file is in. This helps to keep song files a little more organized." },
    { Kind::heading, "Waveform View" },
    { Kind::choice, "Zoom Reference Point", &IDs::ZoomRefPt, true, 3, { { "Playhead", 0 }, { "View Left", 1 }, { "View Middle", 2 }, { "Mouse", 3 } },
      "When zooming the wave form:\n  Playhead: keep the area at the playhead in the same position\n  View Left: keep the leftmost visible part of waveform at same position\n  View Middle: keep the middle part of waveform at same position\n  Mouse: keep the time under the mouse in the same position" },
    { Kind::choice, "Mouse Wheel Action", &IDs::MouseWheelAction, true, 1, { { "Zoom", 0 }, { "Scroll", 1 } },
      "This determines what happens when the mouse wheel is moved." },
    { Kind::toggle, "Reverse mouse wheel", &IDs::ReverseMouseWheel, false, false, {},
      "Select this option to reverse the direction when scrolling with the mouse wheel." },
    { Kind::choice, "Auto Scroll", &IDs::AutoScroll, true, 1, { { "Jump when near right edge", 1 }, { "Continuous Scrolling", 2 }, { "Don't", 0 } },
      "As the playhead moves across the wave form, select how you want the waveform to scroll:\n  Jump    : Scroll the waveform when the play head is about to go out of view\n  Continuous Scrolling: Keep the play head fixed and scroll the waveform under it\n  Don't   : if the playhead is moves out of view, don't bother to keep it in view\n" },
    { Kind::toggle, "Use OpenGL", &IDs::UseOpenGL, false, false, {},
      "Use OpenGL for rendering. You probably want to use this option when Auto Scroll is set to 'Playhead Centered' unless you experience rendering issues." },
    { Kind::heading, "Other" },
    { Kind::toggle, "Prompt to Save song", &IDs::PromptToSave, false, true, {},
      "Select this option to be PROMPTED to save the current song if changes have been made.\n\nIf this is not checked and you've made changes, YOU need to explicitly save the document." },
    { Kind::toggle, "Load Last Saved Song", &IDs::LoadLastSong, false, true, {},
      "Select this option to automatically load the last saved song when Quavero is started." },
    { Kind::toggle, "Auto Adjust Pitch", &IDs::AutoPitchNewSongs, false, true, {},
      "Select to always adjust a song's tuning to A440 (same as clicking the 'Auto Pitch' button." },
    { Kind::toggle, "Auto Download Lyrics", &IDs::DownloadLyrics, false, false, {},
      "Select this option to automatically try to find and download lyrics." },
    { Kind::choice, "Chord Notation", &IDs::ChordNotationFormat, false, 0, { { "Normal", 0 }, { "Roman", 2 }, { "Nashville", 1 } },
      "Determines the default notation format used to display chord names on the Chord track for new songs." },
    { Kind::toggle, "Sections show num bars", &IDs::ShowNumBarsInSection, false, true, {},
      "Select this option to display the number of bars in a section in the top-left corner of the section marker." },
    { Kind::choice, "Track UI Height", &IDs::MarkerTracksScaleFactor, false, 1.0, { { "normal", 1.0 }, { "a bit bigger", (double) 1.3f }, { "bigger", (double) 1.6f }, { "even bigger", 2.0 } },
      "Use to change the height of the various marker tracks" },
    { Kind::choice, "Bottom Panel UI Height", &IDs::BottomPanelScaleFactor, false, 1.0, { { "normal", 1.0 }, { "a bit bigger", (double) 1.2f }, { "bigger", 1.5 } },
      "Use to change the height of the bottom panel" },
    { Kind::heading, "UI Actions" },
    { Kind::choice, "On Audio/Song Loaded", &IDs::OnAudioSongLoadedShowTab, false, 1, { { "Do nothing", 0 }, { "Show Song Info tab", 1 } },
      "This determines what happens when an audio or song file has been loaded." },
    { Kind::toggle, "On Audio/Song Loaded Start Playing", &IDs::OnAudioSongLoadedStartPlaying, false, true, {},
      "When an audio or song file has been loaded, do you want to have it start playing immediately. This applies to new songs only; if the song has a saved position, then playback will not immediately start." },
    { Kind::choice, "On Playlist Loaded", &IDs::OnPlaylistLoadedShowTab, false, 1, { { "Do nothing", 0 }, { "Show Playlist tab", 1 } },
      "This determines what happens after a playlist in the Browser is double-clicked and loaded." },
    };
    return specs;
}

const RowSpec& qualitySpec()
{
    // Its choices start empty and are filled per format in createProperties, where each choice's
    // value is the option's index.
    static const RowSpec spec { Kind::quality, "Stem save Quality", &IDs::StemFormatQ, false, 5, {},
                                "Select the quality for the audio format (not valid for all audio formats)\n" };
    return spec;
}

/** The setting as the row's kind of value, or the row's default when it is absent. */
juce::var readSetting (const AppSettings& settings, const RowSpec& spec)
{
    const auto& tree = spec.uiState ? settings.m_uiState : settings.m_appSettings;

    // Folders fall back to AppSettings::getDefaultDir even when the key is absent, so their
    // defaultValue is never used.
    if (spec.kind == Kind::folder)
        return tree.getProperty (*spec.key, AppSettings::getDefaultDir (*spec.key)).toString();

    if (! tree.hasProperty (*spec.key))
        return spec.defaultValue;

    const auto& stored = tree[*spec.key];
    // The conversion follows the default's type, so a value stored as another var type still
    // matches the row's choice values; for example, a stored 2.0 in an int row reads as 2.
    if (spec.defaultValue.isBool())
        return (bool) stored;
    if (spec.defaultValue.isInt())
        return (int) stored;
    if (spec.defaultValue.isDouble())
        return (double) stored;
    return stored.toString();
}

// Headings return before the tooltip is set, so only the editable rows get the help text.
std::unique_ptr<juce::PropertyComponent> makeRow (const RowSpec& spec, const juce::Value& value)
{
    std::unique_ptr<juce::PropertyComponent> row;

    switch (spec.kind)
    {
        case Kind::heading:
            return std::make_unique<LabelPropertyComponent> (spec.label, GeneralSettingsComponent::rowHeight, true,
                                                             juce::Font (16.0f, juce::Font::bold));
        case Kind::folder:
            row = std::make_unique<FilePathPropertyComponent> (value, spec.label);
            break;
        case Kind::toggle:
            row = std::make_unique<juce::BooleanPropertyComponent> (value, spec.label, juce::String());
            break;
        case Kind::choice:
        case Kind::quality:
        {
            juce::StringArray names;
            juce::Array<juce::var> values;
            // Names and values are added in the same order, so index i of one pairs with index i
            // of the other.
            for (const auto& choice : spec.choices)
            {
                names.add (choice.name);
                values.add (choice.value);
            }
            row = std::make_unique<juce::ChoicePropertyComponent> (value, spec.label, names, values);
            break;
        }
    }

    row->setTooltip (spec.help);
    return row;
}

/** A row whose controls stay one line high when a long label makes the row taller. */
bool keepsControlsOnOneLine (juce::PropertyComponent& row)
{
    // Only a single-line text row keeps its controls one line high; a multi-line one may use the
    // full height.
    if (auto* text = dynamic_cast<juce::TextPropertyComponent*> (&row))
        return ! text->isTextEditorMultiLine();

    return dynamic_cast<juce::ChoicePropertyComponent*> (&row) != nullptr
        || dynamic_cast<juce::ButtonPropertyComponent*> (&row) != nullptr
        || dynamic_cast<juce::BooleanPropertyComponent*> (&row) != nullptr;
}

juce::Colour appColour (int id)
{
    auto* app = TheApp::getApp();
    // Without an application instance, the colour is white.
    return app != nullptr ? app->m_lookAndFeel.findColour (id) : juce::Colours::white;
}

TheApp& getAppOrThrow()
{
    auto* app = TheApp::getApp();
    // Throws DataModelStore::notFoundText when there is no application instance.
    if (app == nullptr)
        throw DataModelStore::notFoundText;
    return *app;
}
} // namespace

//==============================================================================
GeneralSettingsComponent::GeneralSettingsComponent()
{
    const auto& settings = getAppSettings();

    // Headings have no key and are skipped. The quality entry also has no key, which is why
    // StemFormatQ is read separately below through qualitySpec.
    for (const auto& spec : rowSpecs())
        if (spec.key != nullptr)
            values[spec.key->toString()] = readSetting (settings, spec);

    values[IDs::StemFormatQ.toString()] = readSetting (settings, qualitySpec());
    // These two settings have no row here, but they are held so that applySettings writes them
    // back unchanged.
    values[IDs::CacheStems.toString()] = (bool) settings.m_appSettings.getProperty (IDs::CacheStems, false);
    values[IDs::SpacebarPlaysFromLast.toString()] = (int) settings.m_appSettings.getProperty (IDs::SpacebarPlaysFromLast, 0);

    group.title.setText ("General Settings");
    group.title.setFont (juce::Font (18.0f));
    group.title.setColour (appColour (AppLookAndFeel::onSurfaceColourId));
    group.title.setLineSpacing (5.0f);
    group.title.setJustification (juce::Justification::centredLeft);

    // false means the viewport does not own the group; the group is a member of this page.
    viewport.setViewedComponent (&group, false);
    addAndMakeVisible (viewport);

    createProperties();

    // The listener is added after the rows exist. It refers to the same Value as the format row,
    // so picking a format calls valueChanged.
    stemFormat.referTo (getValue (IDs::StemAudioFormat));
    stemFormat.addListener (this);
}

GeneralSettingsComponent::~GeneralSettingsComponent()
{
    stemFormat.removeListener (this);
}

juce::Value& GeneralSettingsComponent::getValue (const juce::Identifier& key)
{
    // Every key that is looked up must have been put in the map by the constructor.
    const auto found = values.find (key.toString());
    jassert (found != values.end());
    return found->second;
}

//==============================================================================
juce::StringArray GeneralSettingsComponent::getQualityOptions (const juce::String& formatName)
{
    juce::AudioFormat* format = nullptr;

    // "mp3" uses the LAME encoder format. Other names are matched as file extensions in the
    // engine's format manager, while an empty name or a missing engine gives no format and so an
    // empty list.
    if (formatName.equalsIgnoreCase ("mp3"))
        format = getLameEncoderFormat();
    else if (auto* app = TheApp::getApp(); app != nullptr && app->m_audioEngine != nullptr && formatName.isNotEmpty())
        format = app->m_audioEngine->getFormatManager().findFormatForFileExtension (formatName);

    return format != nullptr ? format->getQualityOptions() : juce::StringArray();
}

void GeneralSettingsComponent::createProperties()
{
    PropertyListBuilder builder;

    // A rebuild makes new rows on the same map Values, so edits already made survive it.
    for (const auto& spec : rowSpecs())
    {
        if (spec.kind != Kind::quality)
        {
            builder.add (makeRow (spec, spec.key != nullptr ? getValue (*spec.key) : juce::Value()));
            continue;
        }

        const auto options = getQualityOptions (getValue (IDs::StemAudioFormat).toString());
        // A format without quality options gets no quality row at all, and the row above it is
        // followed directly by the next table entry.
        if (options.isEmpty())
            continue;

        // The row is built from a copy, so choices do not pile up on the static spec across
        // rebuilds. With three options, the stored values are 0, 1 and 2.
        auto qualityRow = qualitySpec();
        for (int i = 0; i < options.size(); ++i)
            qualityRow.choices.push_back ({ options[i], i });

        builder.add (makeRow (qualityRow, getValue (IDs::StemFormatQ)));
    }

    group.setProperties (std::move (builder));
}

void GeneralSettingsComponent::valueChanged (juce::Value&)
{
    // Delivered after the format row's own change handling, so the rebuild may destroy that row.
    getValue (IDs::StemFormatQ) = getDefaultQualityOptionIndex (stemFormat.toString());
    createProperties();
    // The rebuilt rows get their bounds only from resized.
    resized();
}

//==============================================================================
void GeneralSettingsComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    viewport.setBounds (getLocalBounds());

    int y = 10;
    group.titleLayout.createLayout (group.title, (float) (width - 50));
    // With a 22-pixel title, the first row starts at y 42; if the title lays out at under 1 pixel,
    // rows start at 10.
    if (const auto titleHeight = (int) std::ceil (group.titleLayout.getHeight()); titleHeight >= 1)
        y = 10 + titleHeight + 10;

    const juce::Font labelFont (14.0f, juce::Font::bold);

    for (auto* row : group.getRows())
    {
        const auto preferred = row->getPreferredHeight();
        const auto nameWidth = (int) std::ceil (labelFont.getStringWidthFloat (row->getName()));
        const auto currentWidth = row->getWidth();
        // The divisor is half the row's current width, capped at 200. A 500-pixel row and a
        // 450-pixel label give 450 / 200 = 2 extra lines, so with a preferred height of 25 the row
        // is 75 high. A row narrower than 2 pixels, as on the first layout, gets no extra lines.
        const auto extraLines = currentWidth >= 2 ? nameWidth / juce::jmin (currentWidth / 2, 200) : 0;
        const auto rowH = preferred * (1 + extraLines);

        if (auto* button = group.findInfoButton (row))
            button->setBounds (juce::Rectangle<int> (16, 16).withCentre ({ 16, y + rowH / 2 }));

        // Rows start at x 40, to the right of the info buttons.
        row->setBounds (40, y, width - 60, rowH);

        if (keepsControlsOnOneLine (*row))
            for (auto* child : row->getChildren())
                child->setBounds (child->getX(), child->getY() + (child->getHeight() - preferred) / 2,
                                  child->getWidth(), preferred);

        y += rowH + 10;
    }

    // The group is at least as tall as the page; when the rows need more height, the viewport
    // scrolls.
    group.setBounds (0, 0, width - 10, juce::jmax (height, y));
}

//==============================================================================
void GeneralSettingsComponent::applySettings (AppSettings& settings)
{
    auto& app = settings.m_appSettings;
    auto& ui = settings.m_uiState;
    // These read the page's copies with var conversions; for example, asBool turns an int choice
    // of 1 into true.
    const auto asBool = [this] (const juce::Identifier& key) { return (bool) getValue (key).getValue(); };
    const auto asInt = [this] (const juce::Identifier& key) { return (int) getValue (key).getValue(); };
    const auto asText = [this] (const juce::Identifier& key) { return getValue (key).toString(); };
    const auto copyBool = [&] (juce::ValueTree& tree, const juce::Identifier& key) { tree.setProperty (key, asBool (key), nullptr); };

    for (const auto* key : { &IDs::AudioDir, &IDs::SongDir, &IDs::PlaylistDir, &IDs::OtherDir })
        app.setProperty (*key, asText (*key), nullptr);

    // The main window follows this key and switches its renderer at once.
    copyBool (app, IDs::UseOpenGL);

    for (const auto* key : { &IDs::SpacebarPlaysFromLast, &IDs::PromptToSave, &IDs::LoadLastSong,
                             &IDs::AutoPitchNewSongs, &IDs::DownloadLyrics })
        copyBool (app, *key);

    // The application is looked up only here, so when it is missing the throw comes after the
    // folders and flags above have already been written.
    auto& theApp = getAppOrThrow();
    app.setProperty (IDs::ChordNotationFormat, asInt (IDs::ChordNotationFormat), nullptr);
    // The "Chords" model gets the notation at once, as well as in the tree.
    theApp.m_models.Get<ChordsDataModel> ("Chords")->SetChordNotationFormat (asInt (IDs::ChordNotationFormat));

    // Section markers read this key when they paint.
    copyBool (app, IDs::ShowNumBarsInSection);
    // Each view hook is optional and called only when set.
    if (theApp.m_settingsViewHooks.sectionLaneNeedsRepaint != nullptr)
        theApp.m_settingsViewHooks.sectionLaneNeedsRepaint();

    copyBool (app, IDs::SaveStemsToSongFolder);
    copyBool (app, IDs::CopyAudioToSongFolder);
    app.setProperty (IDs::StemCacheDir, asText (IDs::StemCacheDir), nullptr);
    copyBool (app, IDs::CacheStems);
    app.setProperty (IDs::StemAudioFormat, asText (IDs::StemAudioFormat), nullptr);
    app.setProperty (IDs::StemFormatQ, asInt (IDs::StemFormatQ), nullptr);

    // Compared in single precision, so an unchanged choice lays nothing out again.
    const auto laneScale = (float) (double) getValue (IDs::MarkerTracksScaleFactor).getValue();
    app.setProperty (IDs::MarkerTracksScaleFactor, (double) laneScale, nullptr);
    // Compared with the current lane scale, which is then set before the hook is called so that
    // the hook sees the new factor.
    if (laneScale != getLaneScaleFactor())
    {
        setLaneScaleFactor (laneScale);
        if (theApp.m_settingsViewHooks.laneScaleChanged != nullptr)
            theApp.m_settingsViewHooks.laneScaleChanged();
    }

    const auto bottomScale = (float) (double) getValue (IDs::BottomPanelScaleFactor).getValue();
    // An absent key reads as 0.0, so the first apply always writes the value and calls the hook;
    // for example, a choice of 1.0 against an absent key differs.
    if (bottomScale != (float) (double) app.getProperty (IDs::BottomPanelScaleFactor, 0.0))
    {
        app.setProperty (IDs::BottomPanelScaleFactor, (double) bottomScale, nullptr);
        if (theApp.m_settingsViewHooks.bottomPanelScaleChanged != nullptr)
            theApp.m_settingsViewHooks.bottomPanelScaleChanged (bottomScale);
    }

    // This key belongs to the "UiState" tree, like its row's spec.
    copyBool (ui, IDs::MirrorAudioDirForSongs);

    // The view model's modes are enumerations: a stored number outside them is stored as it is
    // but gives the model its nearest mode.
    settings.setAutoScroll (juce::jlimit (0, 2, asInt (IDs::AutoScroll)));

    auto* viewArea = theApp.m_models.Get<ViewAreaDataModel> ("ViewArea");
    ui.setProperty (IDs::ZoomRefPt, asInt (IDs::ZoomRefPt), nullptr);
    // A ZoomRefPt of 7 is stored as 7 in the tree, but the model gets 3.
    viewArea->zoomRefPoint = (ViewAreaDataModel::ZoomRefPoint) juce::jlimit (0, 3, asInt (IDs::ZoomRefPt));
    ui.setProperty (IDs::MouseWheelAction, asInt (IDs::MouseWheelAction), nullptr);
    viewArea->mouseWheelAction = (ViewAreaDataModel::MouseWheelAction) juce::jlimit (0, 1, asInt (IDs::MouseWheelAction));

    for (const auto* key : { &IDs::ReverseMouseWheel, &IDs::OnAudioSongLoadedShowTab,
                             &IDs::OnAudioSongLoadedStartPlaying, &IDs::OnPlaylistLoadedShowTab })
        copyBool (app, *key);
}
