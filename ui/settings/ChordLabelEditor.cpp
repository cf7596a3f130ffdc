/*
 * Composes a chord label from five button groups and a free text, and reads any label written to
 * the text value back into them. Each group's onSelect updates one stored part and calls
 * rebuildLabel, which joins the parts, moves the root and bass back by the display transposition,
 * rewrites a bass as a degree, sounds the chord when auto-play is on, and writes the text value.
 * That write reaches valueChanged and readLabel, which parses the label at display pitch, sets the
 * buttons without notification and rebuilds it. Key and transposition changes re-read the label;
 * the timer silences an auto-played chord.
 */
#include "ui/settings/ChordLabelEditor.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/PianoBarDataModel.h"
#include "models/ChordNames.h"
#include "ui/tracks/ChordMarkerTrack.h"
#include "ui/tracks/GenericMarker.h"

#include <algorithm>

namespace
{
// Key in the application settings tree; isAutoPlayOn reads it and the toggle's onStateChange
// writes it.
const juce::Identifier autoPlaySetting { "ChordEdAutoPlay" };

// Delay after which timerCallback silences a chord that rebuildLabel auto-played.
constexpr int autoPlayMilliseconds = 1200;

// Button IDs are the sharp names, whatever the buttons show.
constexpr const NoteNameRow& buttonIds = SpellingRows::sharp;

// splitQualityBaseAndForm scans this list from the end, so "maj7" is tried before "7" and "69"
// before "6" and "9": for "maj7" the scan meets alt7, 7b5, 69, 6, maj13, maj11 and maj9 before
// matching maj7.
constexpr std::array<const char*, 12> extendedForms { "7", "9", "11", "13", "maj7", "maj9", "maj11", "maj13", "6", "69", "7b5", "alt7" };
// The first entry found as a substring of the remainder becomes the base; a bare "m" or an empty
// remainder is handled after the loop.
constexpr std::array<const char*, 8> baseQualities { "1", "5", "sus4", "sus2", "aug", "dim", "min", "maj" };

// Semitones above the root of the degrees 1 to 14.
constexpr std::array<int, 14> degreeSemitones { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23 };

// Null when there is no app or no settings, in which case auto-play reads as off and the toggle is
// not saved.
juce::ValueTree* appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? &app->m_settings->m_appSettings : nullptr;
}

std::string toStd (const juce::String& text)
{
    return text.toStdString();
}

/** A bass written as a degree ("3", "b7", "#11") above the root, as a pitch class; -1 for none. */
int bassDegreePitchClass (const std::string& bass, int rootPitchClass)
{
    // Each leading '#' adds a semitone and each 'b' removes one; other non-digits are skipped. For
    // "b7" over D (2): shift -1 plus 11 semitones gives 10, and 2 + 10 = 12 wraps to 0.
    int shift = 0;
    size_t i = 0;
    for (; i < bass.size() && ! juce::CharacterFunctions::isDigit (bass[i]); ++i)
        shift += bass[i] == '#' ? 1 : bass[i] == 'b' ? -1 : 0;

    // No digits at all means there is no degree.
    if (i == bass.size())
        return -1;

    const int degree = juce::String (bass.substr (i)).getIntValue();
    // Only degrees 1 to 14 have an entry in degreeSemitones.
    if (degree < 1 || degree > 14)
        return -1;

    return wrapPitchClass (rootPitchClass + wrapPitchClass (shift + degreeSemitones[(size_t) degree - 1]));
}

/** Minor and diminished bases spell their bass notes from the relative major. */
bool spellsFromRelativeMajor (const juce::String& baseQuality)
{
    // True for "m" and "min" but not "maj", and for "dim"; false for an empty quality.
    return (baseQuality.startsWith ("m") && ! baseQuality.startsWith ("ma")) || baseQuality.startsWith ("di");
}

// Row of kKeySpellings for a key; any index outside 0 to 23 falls back to row 0.
int keyRow (const juce::String& key)
{
    const auto index = ChordsDataModel::KeyNameToIndex (key);
    return index >= 0 && index < 24 ? index : 0;
}
} // namespace

//==============================================================================
ChordLabelEditor::ChordLabelEditor (std::shared_ptr<MarkerLabelSet> chordLabelSet)
    : LabelTextEditor (std::move (chordLabelSet), 1),
      m_rootGroup ("Root", { "C", "C#", "D", "D#", "E", "x", "F", "F#", "G", "G#", "A", "A#", "B", "%" }, true, 30, 2, false, true),
      m_bassGroup ("Bass", { "C", "C#", "D", "D#", "E", "x", "F", "F#", "G", "G#", "A", "A#", "B", "x" }, true, 30, 2, false, true),
      m_baseGroup ("Base", { "maj", "min", "dim", "aug", "sus2", "sus4", "5", "1" }, false, 50, 1, false, true),
      m_formGroup ("Extended Form", { "7", "9", "11", "13", "maj7", "maj9", "maj11", "maj13", "6", "69", "7b5", "alt7" }, true, 40, 4,
                   false, true),
      m_extensionsGroup ("Extensions", { "b5", "b9", "b13", "add2", "#5", "#9", "#11", "add4" }, false, 40, 4, true, false)
{
    // The chord text field holds the label but is never shown: the buttons edit it.
    getTextEditor().setVisible (false);
    getCaption().setText ("Chord:", juce::dontSendNotification);
    getCaption().setVisible (false);
    if (auto* dropDown = getDropDownButton())
        dropDown->setVisible (false);
    getTextEditor().setBounds (40, 10, 100, 24);

    // Root, Base, Extended Form and Bass stand left to right with 15-pixel gaps, Extensions under
    // Extended Form.
    const int y0 = 10;
    const int rootWidth = m_rootGroup.getWidth(), rootHeight = m_rootGroup.getHeight();
    const int baseWidth = m_baseGroup.getWidth(), formWidth = m_formGroup.getWidth(), bassWidth = m_bassGroup.getWidth();
    const int groupHeight = rootHeight + 22;

    m_rootGroup.setBounds (10, y0, rootWidth, groupHeight);
    m_baseGroup.setBounds (rootWidth + 25, y0, baseWidth, groupHeight);
    m_formGroup.setBounds (rootWidth + baseWidth + 40, y0, formWidth, 150);
    // With this height the extensions group ends at y0 + rootHeight + 22, the bottom of the other
    // groups.
    m_extensionsGroup.setBounds (m_formGroup.getX(), y0 + 156, formWidth, rootHeight - 134);
    m_bassGroup.setBounds (rootWidth + baseWidth + formWidth + 55, y0, bassWidth, groupHeight);

    // The allowed characters leave out ':', '~' and '/', the separators rebuildLabel writes around
    // the free text.
    m_otherText.setInputRestrictions (100, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_+#()*,");
    // Sits along the bottom of the extensions group, 40 pixels in to leave room for the caption
    // attached on its left.
    m_otherText.setBounds (40, m_extensionsGroup.getHeight() - 30, m_extensionsGroup.getWidth() - 46, 24);
    m_extensionsGroup.addAndMakeVisible (m_otherText);
    m_otherCaption.attachToComponent (&m_otherText, true);
    m_extensionsGroup.addAndMakeVisible (m_otherCaption);
    m_otherText.addListener (this);

    for (auto* group : { &m_rootGroup, &m_baseGroup, &m_formGroup, &m_extensionsGroup, &m_bassGroup })
        addAndMakeVisible (group);

    // 10-pixel margins on both sides plus three 15-pixel gaps make up the 65 added to this sum in
    // setSize.
    const int widths = rootWidth + baseWidth + formWidth + bassWidth;
    m_playButton.setBounds (50, y0 + groupHeight + 16, 200, 28);
    addAndMakeVisible (m_playButton);
    m_autoPlayToggle.setBounds ((widths + 45) / 2 + 50, y0 + groupHeight + 20, 200, 20);
    addAndMakeVisible (m_autoPlayToggle);
    // Tall enough for the whole "Play Chord" button.
    setSize (widths + 65, m_playButton.getBottom() + 4);

    // An empty id, no root button chosen, stands for no chord.
    m_rootGroup.onSelect = [this] (const juce::String& id)
    {
        m_root = id.isEmpty() ? juce::String ("N") : id;
        rebuildLabel();
    };
    // The id passes through shortenChordQuality before it becomes the quality text of the label.
    m_baseGroup.onSelect = [this] (const juce::String& id)
    {
        auto quality = toStd (id);
        shortenChordQuality (quality);
        m_baseQuality = quality;
        rebuildLabel();
    };
    m_formGroup.onSelect = [this] (const juce::String& id)
    {
        m_extendedForm = id;
        rebuildLabel();
    };
    // Rebuilds the whole extension list from every toggled button, in button order, whichever
    // button changed.
    m_extensionsGroup.onSelect = [this] (const juce::String&)
    {
        std::vector<std::string> on;
        for (int i = 0; i < m_extensionsGroup.getNumButtons(); ++i)
            if (const auto& button = m_extensionsGroup.getButton (i); button.getToggleState())
                on.push_back (toStd (button.getButtonText()));
        m_extensions = formatChordExtensions (on);
        rebuildLabel();
    };
    m_bassGroup.onSelect = [this] (const juce::String& id)
    {
        m_bass = id;
        rebuildLabel();
    };

    m_playButton.onStateChange = [this] { playButtonStateChanged(); };
    m_autoPlayToggle.onStateChange = [this]
    {
        if (auto* settings = appSettingsTree())
            settings->setProperty (autoPlaySetting, m_autoPlayToggle.getToggleState(), nullptr);
    };

    // The model may be absent; then the key is empty and the transposition stays 0.
    if (auto* app = TheApp::getApp())
        m_chordsModel = app->m_models.Get<ChordsDataModel> ("Chords");

    // Reads the current label into the buttons once through the same path a key change takes.
    keyChanged ({}, 0, m_chordsModel != nullptr ? m_chordsModel->GetKey() : juce::String());
    if (m_chordsModel != nullptr)
        m_transposition = m_chordsModel->GetEffectiveTranspose();
    // Set after the first read, so that opening the editor sounds nothing.
    m_autoPlayToggle.setToggleState (isAutoPlayOn(), juce::dontSendNotification);

    // Listeners are added only after the first read.
    GetTextValue().addListener (this);
    if (m_chordsModel != nullptr)
        m_chordsModel->addListener (this);
}

ChordLabelEditor::~ChordLabelEditor()
{
    // Stops a pending auto-play timer and silences the piano bar, so a chord sounded just before
    // closing does not keep playing.
    timerCallback();

    if (m_chordsModel != nullptr)
        m_chordsModel->removeListener (this);
    m_otherText.removeListener (this);
    GetTextValue().removeListener (this);
}

bool ChordLabelEditor::isAutoPlayOn()
{
    const auto* settings = appSettingsTree();
    // Unset reads as off.
    return settings != nullptr && (bool) settings->getProperty (autoPlaySetting, false);
}

//==============================================================================
void ChordLabelEditor::splitQualityAlteration (std::string& quality, std::vector<std::string>& extensions)
{
    struct Alteration { const char* text; const char* plainForm; };
    // Table order decides which alteration moves, and rfind takes its last occurrence. "min7b9"
    // becomes "min7" + "7"; the doubled form is harmless, since splitQualityBaseAndForm finds the
    // first "7" and keeps "min" before it.
    for (auto [text, plainForm] : { Alteration { "b9", "7" }, Alteration { "#9", "7" }, Alteration { "#11", "9" }, Alteration { "b13", "11" } })
    {
        if (const auto p = quality.rfind (text); p != std::string::npos)
        {
            quality = quality.substr (0, p) + plainForm;
            extensions.emplace_back (text);
            return;
        }
    }
}

void ChordLabelEditor::splitQualityBaseAndForm (const std::string& quality, std::string& base, std::string& form)
{
    // Both outputs start empty, so a part that is not recognised stays empty.
    base.clear();
    form.clear();

    auto remainder = quality;
    // Text after the found form is dropped; only the text before it is searched for a base.
    for (auto it = extendedForms.rbegin(); it != extendedForms.rend(); ++it)
    {
        if (const auto p = quality.find (*it); p != std::string::npos)
        {
            form = *it;
            remainder = quality.substr (0, p);
            break;
        }
    }

    for (const auto* candidate : baseQualities)
    {
        if (remainder.find (candidate) != std::string::npos)
        {
            base = candidate;
            return;
        }
    }

    // When no listed base matches, a bare "m" means minor and an empty remainder means major;
    // anything else leaves the base empty.
    if (remainder == "m")
        base = "min";
    else if (remainder.empty())
        base = "maj";
}

//==============================================================================
void ChordLabelEditor::valueChanged (juce::Value&)
{
    // Fires for any change of the text value, including the write at the end of rebuildLabel.
    readLabel();
}

void ChordLabelEditor::readLabel()
{
    auto text = GetTextValue().toString();
    // The no-chord spellings are matched regardless of case and all become "N".
    for (const auto* noChord : { "N.C.", "N.C", "NC" })
        if (text.equalsIgnoreCase (noChord))
            text = "N";

    std::string root, quality, other, bass;
    std::vector<std::string> extensions;
    // The stored label is first moved by the display transposition, so the parts come out as the
    // buttons show them.
    splitChordLabel (transposeChordName (toStd (text), m_transposition), root, quality, other, bass, &extensions);
    splitQualityAlteration (quality, extensions);

    // With an extension list the splitter drops a free text written after it; the free text wins here.
    if (other.empty() && ! extensions.empty())
    {
        std::string ignored, withoutList;
        splitChordLabel (transposeChordName (toStd (text), m_transposition), ignored, ignored, other, withoutList);
    }

    // "%" repeats the previous chord and "N" or "X" is no chord; only other roots are parsed, and
    // a parse failure marks the label unreadable.
    const bool repeat = root == "%";
    const bool noChord = root == "N" || root == "X";
    int rootPitchClass = -1;
    bool unreadable = false;
    if (! repeat && ! noChord)
    {
        rootPitchClass = parseChordRoot (root.c_str(), true, true);
        unreadable = rootPitchClass < 0;
    }

    m_root = unreadable ? juce::String ("N") : juce::String (root);
    // Every part is cleared before it is refilled from the parsed label.
    m_bass = m_baseQuality = m_extendedForm = m_extensions = m_otherTextValue = {};
    // baseId starts as "maj" so a bare root selects the major button.
    juce::String rootId, baseId ("maj"), formId, bassId;

    const bool parsed = rootPitchClass >= 0;
    // Without a parsed root (repeat, no chord or unreadable) only the root group stays enabled.
    for (auto* group : { &m_baseGroup, &m_formGroup, &m_extensionsGroup, &m_bassGroup })
        group->setEnabled (parsed);

    std::vector<std::string> shownExtensions;
    if (repeat)
    {
        rootId = "%";
    }
    else if (parsed)
    {
        rootId = buttonIds[(size_t) rootPitchClass];

        if (! quality.empty())
        {
            std::string base, form;
            splitQualityBaseAndForm (quality, base, form);
            // "maj" is stored as empty and "min" as "m"; baseId maps back, so an unknown base
            // (empty) selects "maj".
            m_baseQuality = base == "maj" ? juce::String() : base == "min" ? juce::String ("m") : juce::String (base);
            baseId = m_baseQuality.isEmpty() ? juce::String ("maj") : m_baseQuality == "m" ? juce::String ("min") : m_baseQuality;
            m_extendedForm = form;
            formId = m_extendedForm;
        }

        m_otherTextValue = other;
        // A free text wins over extensions, which are dropped from both the buttons and the label.
        if (! other.empty())
            extensions.clear();
        shownExtensions = extensions;
        m_extensions = formatChordExtensions (extensions);

        // A bass is read as a note name first, then as a degree above the root; one equal to the
        // root is dropped. Over C, "E" and "3" both give pitch class 4.
        if (! bass.empty())
        {
            auto bassPitchClass = parseChordRoot (bass.c_str(), true, true);
            if (bassPitchClass < 0)
                bassPitchClass = bassDegreePitchClass (bass, rootPitchClass);

            if (bassPitchClass >= 0 && bassPitchClass != rootPitchClass)
                m_bass = bassId = buttonIds[(size_t) bassPitchClass];
        }
    }

    // Extension buttons are usable only without free text and are toggled to match the parsed
    // list.
    for (int i = 0; i < m_extensionsGroup.getNumButtons(); ++i)
    {
        auto& button = m_extensionsGroup.getButton (i);
        button.setEnabled (other.empty());
        button.setToggleState (std::find (shownExtensions.begin(), shownExtensions.end(), toStd (button.getButtonText())) != shownExtensions.end(),
                               juce::dontSendNotification);
    }

    // m_otherTextValue already holds this text, so the change notification returns early in
    // textEditorTextChanged.
    m_otherText.setText (m_otherTextValue, true);

    // An id with no button, such as an empty one, selects nothing.
    const auto select = [] (GroupToggleButtons& group, const juce::String& id)
    {
        if (auto* button = group.findButton (id))
            button->setToggleState (true, juce::dontSendNotification);
    };
    select (m_rootGroup, rootId);
    select (m_baseGroup, baseId);
    select (m_formGroup, formId);
    select (m_bassGroup, bassId);

    // An unreadable label is left as it is rather than rewritten as "N".
    if (unreadable)
        return;

    // Rewrites the label in its normal form; button spelling follows only for a real root.
    rebuildLabel();
    if (parsed)
        respellButtons();
}

void ChordLabelEditor::rebuildLabel()
{
    // Kept to detect a real change, the only case that auto-plays.
    const auto previous = GetTextValue().toString();
    juce::String label;

    if (m_root == "N" || m_root == "%")
    {
        label = m_root;
    }
    else
    {
        // A free text replaces the extensions: a label cannot carry both and read back the same.
        label = juce::String (transposeChordName (toStd (m_root), -m_transposition)) + ":" + m_baseQuality + m_extendedForm;
        if (m_otherTextValue.isNotEmpty())
            label << "~" << m_otherTextValue;
        else
            label << m_extensions;

        // If root or bass fails to parse, the label keeps the bass as a note name.
        if (m_bass.isNotEmpty())
        {
            label << "/" << transposeChordName (toStd (m_bass), -m_transposition);

            // The bass is stored as a degree above the root, and the root spelled for the song's key.
            std::string root, quality, other, bass;
            splitChordLabel (toStd (label), root, quality, other, bass);
            const auto rootPitchClass = parseChordRoot (root.c_str());
            const auto bassPitchClass = parseChordRoot (bass.c_str());
            if (rootPitchClass >= 0 && bassPitchClass >= 0)
            {
                shortenChordQuality (quality);
                // The root is respelled from the stored key's row, and the bass index is the
                // wrapped distance above it: root D (2) with bass C (0) gives 10.
                label = juce::String (kKeySpellings[(size_t) keyRow (storedKey())][(size_t) rootPitchClass]) + ":" + quality;
                if (! other.empty())
                    label << "~" << other;
                if (bassPitchClass != rootPitchClass)
                    label << "/" << kDegreeNamesFlatFive[(size_t) wrapPitchClass (bassPitchClass - rootPitchClass)];
            }
        }
    }

    // Each new change restarts the timer, so only the last chord is cut off 1200 ms later.
    if (label != previous && m_autoPlayToggle.getToggleState())
    {
        playChord (label, laneTransposition());
        startTimer (autoPlayMilliseconds);
    }

    // This write leads back to valueChanged and readLabel.
    GetTextValue() = label;
}

void ChordLabelEditor::respellButtons()
{
    // Root buttons are respelled for the display key; their ids stay the sharp names.
    const auto& rootRow = kKeySpellings[(size_t) keyRow (m_key)];
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        if (auto* button = m_rootGroup.findButton (buttonIds[(size_t) pitchClass]))
            button->setButtonText (rootRow[(size_t) pitchClass]);

    // For "N" or "%" the bass buttons keep their spelling.
    const auto rootPitchClass = parseChordRoot (m_root.toRawUTF8(), true, true);
    if (rootPitchClass < 0)
        return;

    const bool relativeMajor = spellsFromRelativeMajor (m_baseQuality);
    const auto& ownRow = kKeySpellings[(size_t) rootPitchClass];
    // Minor and diminished roots take the spelling of the note three semitones up; for root A (9)
    // that is the entry for pitch class 0 in A's own row. Root 7 uses "Bb" instead. Without a
    // registered row for that name the root's own row is used.
    const auto spellingKey = rootPitchClass == 7 && relativeMajor
                                 ? "Bb"
                                 : ownRow[(size_t) (relativeMajor ? wrapPitchClass (rootPitchClass + 3) : rootPitchClass)];
    const auto* registered = findSpellingRow (spellingKey);
    const auto& bassRow = registered != nullptr ? *registered : ownRow;

    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        if (auto* button = m_bassGroup.findButton (buttonIds[(size_t) pitchClass]))
            button->setButtonText (bassRow[(size_t) pitchClass]);
}

//==============================================================================
void ChordLabelEditor::textEditorTextChanged (juce::TextEditor&)
{
    // Reading a label sets the field too; only the user's typing edits the label.
    const auto text = m_otherText.getText();
    if (text == m_otherTextValue)
        return;

    // The extension buttons stay disabled while the free text is not empty.
    for (int i = 0; i < m_extensionsGroup.getNumButtons(); ++i)
        m_extensionsGroup.getButton (i).setEnabled (text.isEmpty());

    m_otherTextValue = text;
    rebuildLabel();
}

void ChordLabelEditor::timerCallback()
{
    // One-shot: stops itself, then silences the piano bar.
    stopTimer();
    playChord ({}, laneTransposition());
}

void ChordLabelEditor::playButtonStateChanged()
{
    // Cancels a pending auto-play silence so it cannot cut off the chord sounded here.
    stopTimer();

    if (m_lane == nullptr)
        return;

    std::vector<GenericMarker*> selected;
    m_lane->getSelectedMarkers (selected);
    if (selected.empty())
        return;

    // Sounds the first selected marker's text while the button is held and silences it on release.
    playChord (m_playButton.isDown() ? selected.front()->markerText.get() : juce::String(), laneTransposition());
}

void ChordLabelEditor::playChord (const juce::String& label, int transposition)
{
    if (auto* app = TheApp::getApp())
        app->m_models.Get<PianoBarDataModel> ("PianoBar")->parseChordSymbol (label, transposition, true);
}

int ChordLabelEditor::laneTransposition() const
{
    // A lane being edited gives its own transposition; otherwise the one from the chords model is
    // used.
    return m_lane != nullptr ? m_lane->getTranspose() : m_transposition;
}

juce::String ChordLabelEditor::storedKey() const
{
    // Labels are stored at the song's own pitch, so they are spelled in its own key.
    return m_chordsModel != nullptr ? m_chordsModel->GetRealKey() : m_key;
}

//==============================================================================
void ChordLabelEditor::SelectAllText (bool grabFocus)
{
    // The constructor hides the chord field, so this normally selects nothing.
    if (getTextEditor().isVisible())
        LabelTextEditor::SelectAllText (grabFocus);
}

std::pair<int, int> ChordLabelEditor::GetPreferredSize() const
{
    // 10 pixels of extra height around the editor.
    return { getWidth(), getHeight() + 10 };
}

int ChordLabelEditor::GetEditorHeight() const
{
    return getHeight();
}

void ChordLabelEditor::BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int editFlags)
{
    LabelTextEditor::BeginEdit (control, markers, editFlags);
    // The lane is kept only when the first marker's owner is a chord marker track; an empty list
    // leaves the previous lane.
    if (! markers.empty())
        m_lane = dynamic_cast<ChordMarkerTrack*> (markers.front()->owner);
}

void ChordLabelEditor::keyChanged (const juce::String&, int transposition, const juce::String& key)
{
    // The real key is ignored; the display key and transposition are stored before the label is
    // re-read.
    m_key = key;
    m_transposition = transposition;
    readLabel();
}

void ChordLabelEditor::transposeChanged (int, int, int, bool)
{
    // Without a chords model there is nothing to reload from.
    if (m_chordsModel == nullptr)
        return;

    m_key = m_chordsModel->GetKey();
    m_transposition = m_chordsModel->GetEffectiveTranspose();
    readLabel();
}
