/*
 * Implements the chord lane: a marker lane whose chord markers show labels built from the lane's
 * key index and transposition and the chords model's notation format. The constructor copies that
 * state from the "Chords" model and registers as its listener, and the destructor unregisters. On
 * a change, each listener callback pushes the new key, transposition or format into every chord
 * marker and lays the lane out again. Markers made later, through the factory, a tree reload or a
 * new object, get the same state. Clicks play the selected chord on the piano bar model, the popup
 * menu adds, copies, pastes and simplifies chords, and tidy-up in the beat snap mode moves chords
 * onto beats in two passes, preferring bar lines.
 */
#include "ui/tracks/ChordMarkerTrack.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/PianoBarDataModel.h"
#include "models/ChordNames.h"
#include "models/ChordNotation.h"
#include "models/ChordVoicing.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/ChordLabelEditor.h"
#include "ui/tracks/ChordMarker.h"
#include "ui/tracks/ChordNameFilter.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
// Counts lanes constructed in this run; each constructor takes the current value for its "Chord N"
// progress name and increments it.
int nextInstanceNumber = 1;

// The snap mode for which tidyUpTimings runs the chord-specific beat tidy-up; the constructor also
// makes it the lane's default.
constexpr int beatSnapMode = 7;
// Time tolerance in seconds, used for "at x" in barStartOf and for matching markers to merged
// records in SimplifyChords.
constexpr double sameTime = 0.00001;

// Menu results this lane acts on.
constexpr int addChordResult = 11;
constexpr int copyChordsInSection = 0x301402, copyChordsToAllSections = 0x301403, pasteChordsToSection = 0x301404;
// simplifyChordsOptions is also the command ID that popupMenuResult invokes through the command
// manager.
constexpr int simplifyChordsResult = 0x301405, simplifyChordsOptions = 0x301406;

// Settings (application settings tree).
const juce::Identifier clickPlaysChordsSetting { "ClickPlaysChords" };
const juce::Identifier simplifyShowBassSetting { "SimplifyChordsShowBass" };
// Read only once per run, on the first call of getLaneScaleFactor.
const juce::Identifier scaleFactorSetting { "MarkerTracksScaleFactor" };

// Returns the fallback when there is no application or settings object, and also when the property
// is absent from the settings tree.
juce::var readSetting (const juce::Identifier& name, const juce::var& fallback)
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr)
        return fallback;
    return app->m_settings->m_appSettings.getProperty (name, fallback);
}

//==============================================================================
// The bar grid as the chord tidy-up reads it.

/** The entry starting the bar that holds x: the first entry later than x (by 1e-5 s), one back, then
    back to a bar line; never before the first entry. */
size_t barStartOf (const BeatTimings& beats, double x)
{
    size_t i = 0;
    // i ends at the first entry whose time is at least x + 1e-5. Example: entries at 0, 0.5, 1.0
    // and 1.5 s with beat numbers 1, 2, 1, 2 and x = 1.2 give i = 3; j starts at 2, which is
    // already beat 1, so 2 is returned.
    while (i < beats.size() && (double) beats[i].time < x + sameTime)
        ++i;

    // When x lies before every entry, j starts at 0; the walk also stops at 0 whether or not that
    // entry is a beat 1.
    auto j = i == 0 ? 0 : i - 1;
    while (j > 0 && beats[j].beat != 1)
        --j;
    return j;
}

/** The entry after the bar that starts at the index, or the list's size when it is the last bar. */
size_t barEndOf (const BeatTimings& beats, size_t start)
{
    auto k = start + 1;
    // Compares the bar field, so the bar ends at the first entry whose bar number differs from
    // that of start; start must be a valid index.
    while (k < beats.size() && beats[k].bar == beats[start].bar)
        ++k;
    return k;
}

int beatsPerBarAt (const BeatsDataModel& model, double t)
{
    const auto* signatures = model.GetTimeSignatureDataModel();
    // Four beats per bar when the model has no time-signature model.
    return signatures != nullptr ? signatures->GetBeatsPerBarAt (t) : 4;
}

double halfBeatAt (const BeatsDataModel& model, const BeatTimings& beats, double x)
{
    const auto start = barStartOf (beats, x);
    const auto end = barEndOf (beats, start);
    // The last bar has no following bar line to measure, so 0 is returned and callers fall back to
    // their minimum gap.
    if (end >= beats.size())
        return 0.0;

    const auto a = (double) beats[start].time, b = (double) beats[end].time;
    const auto perBar = beatsPerBarAt (model, (a + b) / 2.0);
    // Bar length divided by beats per bar, halved. Example: a bar from 2.0 s to 4.0 s with 4 beats
    // gives 2.0 / 4 / 2 = 0.25 s.
    return perBar < 1 ? 0.0 : (b - a) / perBar / 2.0;
}

/** The bar line nearest x: the start of its bar or of the next one, the later one on a tie. */
size_t nearestBarStart (const BeatTimings& beats, double x)
{
    const auto start = barStartOf (beats, x);
    const auto next = barEndOf (beats, start);
    // In the last bar there is no next bar line, so its own start is the nearest.
    if (next >= beats.size())
        return start;
    // Example: bar lines at 4.0 and 6.0 s; x = 4.9 returns the start, while x = 5.0 is a tie and
    // returns the next one.
    return x - (double) beats[start].time < (double) beats[next].time - x ? start : next;
}

//==============================================================================
// Chord simplification tables.

const std::map<std::string, std::pair<const char*, const char*>>& qualityTables()
{
    // base quality -> (level 0, levels 1 and 2); the splitter gives "maj" for an empty quality and
    // nothing for one it cannot read, which is then unknown here
    static const std::map<std::string, std::pair<const char*, const char*>> tables {
        { "1", { "", "" } }, { "5", { "", "" } }, { "maj", { "", "" } },
        { "min", { "m", "m" } }, { "aug", { "", "aug" } }, { "dim", { "m", "dim" } },
        { "sus2", { "", "sus2" } }, { "sus4", { "", "sus4" } },
    };
    return tables;
}

const std::map<std::string, std::string>& extendedFormTable()
{
    // Maps the extended part of a quality to what level 2 keeps: ninths, elevenths and thirteenths
    // reduce to their seventh ("9" to "7", "maj13" to "maj7"); an extended part not listed adds
    // nothing.
    static const std::map<std::string, std::string> table {
        { "6", "6" }, { "7", "7" }, { "9", "7" }, { "11", "7" }, { "13", "7" }, { "maj7", "maj7" }, { "maj9", "maj7" },
        { "maj11", "maj7" }, { "maj13", "maj7" }, { "69", "69" }, { "7b5", "7b5" }, { "alt7", "alt7" },
    };
    return table;
}

/** Tensions of the second octave (9, 11, 13 with any accidentals); a text without a degree stays. */
bool isSecondOctaveExtension (const std::string& extension)
{
    // Semitones above the root for major-scale degrees 1 to 14, so degree 9 lies 14 semitones up.
    static constexpr int degreeSemitones[] { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23 };
    const auto digit = extension.find_first_of ("0123456789");
    if (digit == std::string::npos)
        return false;

    int count = 0;
    // Accidentals before the number shift it: each '#' adds one semitone and each 'b' takes one
    // away.
    for (size_t i = 0; i < digit; ++i)
        count += extension[i] == '#' ? 1 : (extension[i] == 'b' ? -1 : 0);

    int n = 0;
    // Stops reading digits once n reaches 100, so a long digit run cannot overflow; any such value
    // fails the range test below.
    for (auto i = digit; i < extension.size() && std::isdigit ((unsigned char) extension[i]) && n < 100; ++i)
        n = n * 10 + (extension[i] - '0');

    if (n < 1 || n > 14)
        return false;

    auto w = count + degreeSemitones[n - 1];
    // A flattened root ("b1") gives -1 and is folded to 11.
    if (w < 0)
        w += 12;
    // Values 12 to 23 count as the second octave. Examples: "b9" gives 14 - 1 = 13 and "#11" gives
    // 17 + 1 = 18, both true; "7" gives 11 and "#5" gives 8, both false.
    return w % 24 > 11;
}

/** One altered tension written into the quality ("C:7b9") becomes an entry of the extension list: the
    last "b9", else "#9", else "#11", else "b13"; the quality is cut there and, when what is left names
    no extended form, gets the one the tension implies ("7", "9" for "#11", "11" for "b13"). */
void parseChordExtensions (std::string& quality, std::vector<std::string>& extensions)
{
    static const std::pair<const char*, const char*> tensions[] { { "b9", "7" }, { "#9", "7" }, { "#11", "9" }, { "b13", "11" } };

    // The tensions are tried in this order and only the first one found is moved, so with both
    // "b9" and "#11" present only "b9" is taken.
    for (const auto& [tension, implied] : tensions)
    {
        const auto at = quality.rfind (tension);
        if (at == std::string::npos)
            continue;

        // Erasing from the found position drops everything after the tension as well.
        quality.erase (at);
        std::string base, extended;
        ChordVoicing::splitChordQuality (quality, base, extended);
        if (extended.empty())
            quality += implied;
        extensions.emplace_back (tension);
        return;
    }
}
} // namespace

//==============================================================================
ChordMarkerTrack::ChordMarkerTrack (juce::ValueTree chordsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                    SnappingInterface* snapping, MarkerFactory factory, const juce::String& kindName)
    : MarkerTrack (std::move (chordsTree), name, viewArea, snapping, std::move (factory), AppLookAndFeel::chordLaneColourId,
                   kindName, true, "Chord " + juce::String (nextInstanceNumber++), "Analyzing Chords:")
{
    setDefaultSnapMode (beatSnapMode);
    // The default chord colour comes from the colour ID right after the lane colour ID;
    // setMarkerTree gives it to uncoloured chords.
    defaultChordColour = findColour (AppLookAndFeel::chordLaneColourId + 1);

    if (auto* app = TheApp::getApp())
    {
        m_chordsModel = app->m_models.Get<ChordsDataModel> ("Chords");
        // An unknown key name (a negative index) is stored as 0.
        keyIndex = juce::jmax (0, ChordsDataModel::KeyNameToIndex (m_chordsModel->GetKey()));
        // The same sum transposeChanged computes: the user transposition plus the pitch
        // transposition when pitch changes transpose chords.
        transpose = m_chordsModel->GetUserTranspose()
                  + (m_chordsModel->GetPitchChangesTranspose() ? m_chordsModel->GetPitchTranspose() : 0);
        // Applies the model's current notation to any markers already present and lays the lane
        // out again.
        notationFormatChanged (m_chordsModel->GetChordNotationFormat());
        setLabelSet (app->m_labelSets.m_chordSet);
        // Registered after the lane's state is set; the destructor removes this listener again.
        m_chordsModel->addListener (this);
    }
}

ChordMarkerTrack::~ChordMarkerTrack()
{
    if (m_chordsModel != nullptr)
        m_chordsModel->removeListener (this);
}

std::unique_ptr<GenericMarker> ChordMarkerTrack::createChordMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    auto marker = std::make_unique<ChordMarker> (tree, &lane);

    // The lane's first build adds no objects one by one, so the markers start with the lane's state.
    if (const auto* chordLane = dynamic_cast<ChordMarkerTrack*> (&lane))
    {
        marker->transpose = chordLane->transpose;
        // Without a chords model the format is 0.
        marker->notationFormat = chordLane->m_chordsModel != nullptr ? chordLane->m_chordsModel->GetChordNotationFormat() : 0;
        marker->displayText = marker->makeLabel (chordLane->keyIndex, false);
    }
    else
    {
        // A marker built for a lane that is not a chord lane is labelled for key index 0 with the
        // marker's own transposition and format.
        marker->displayText = marker->makeLabel (0, false);
    }

    return marker;
}

float ChordMarkerTrack::getLaneScaleFactor()
{
    // The lambda runs once, so later changes of the setting apply only in the next run; values are
    // clamped, e.g. 10 becomes 4 and 0 becomes 0.25.
    static const float scale = [] { return juce::jlimit (0.25f, 4.0f, (float) readSetting (scaleFactorSetting, 1.0)); }();
    return scale;
}

void ChordMarkerTrack::forEachChordMarker (const std::function<void (ChordMarker&)>& action)
{
    // Markers that are not ChordMarker objects are skipped.
    for (int i = 0; i < getNumMarkers(); ++i)
        if (auto* chord = dynamic_cast<ChordMarker*> (&getMarker (i)))
            action (*chord);
}

//==============================================================================
// Key, transposition and notation of the chords model.

void ChordMarkerTrack::keyChanged (const juce::String&, int transposition, const juce::String& key)
{
    // An empty key or "-" means no key is known; the lane keeps its current key.
    if (key.isEmpty() || key == "-")
        return;

    // A root that cannot be parsed leaves the state unchanged.
    auto k = parseChordRoot (key.toRawUTF8(), false, true);
    if (k < 0)
        return;
    // Minor keys are stored 12 above the major key with the same root.
    if (key.endsWith ("m"))
        k += 12;

    // When neither key nor transposition changed, no labels are rebuilt and nothing is repainted.
    if (k == keyIndex && transposition == transpose)
        return;

    keyIndex = k;
    transpose = transposition;
    forEachChordMarker ([this] (ChordMarker& chord)
    {
        chord.transpose = transpose;
        chord.updateDisplayText (keyIndex);
    });
    invalidateLayout (false, true);
    repaint();
}

void ChordMarkerTrack::transposeChanged (int pitchTranspose, int userTranspose, int, bool pitchChangesTranspose)
{
    // The octave transposition does not enter the sum.
    const auto t = userTranspose + (pitchChangesTranspose ? pitchTranspose : 0);
    if (t == transpose)
        return;

    transpose = t;
    forEachChordMarker ([this] (ChordMarker& chord)
    {
        chord.transpose = transpose;
        chord.updateDisplayText (keyIndex);
    });
    invalidateLayout (false, true);
    repaint();
}

void ChordMarkerTrack::notationFormatChanged (int format)
{
    // Unlike the other two callbacks there is no check for an unchanged value; every call rebuilds
    // all labels.
    forEachChordMarker ([this, format] (ChordMarker& chord)
    {
        chord.notationFormat = format;
        chord.updateDisplayText (keyIndex);
    });
    invalidateLayout (false, true);
    repaint();
}

//==============================================================================
juce::Font ChordMarkerTrack::getMarkerFont (int size) const
{
    // The height is truncated to whole pixels, at least 1: size 20 gives 17, size 15 gives 12.75
    // and so 12.
    const auto height = (float) (int) ((float) size * chordFaceMetrics.heightFactor);
    // getLookAndFeel is not const, hence the const_cast on this.
    auto* lnf = dynamic_cast<AppLookAndFeel*> (&const_cast<ChordMarkerTrack*> (this)->getLookAndFeel());

    if (lnf == nullptr || lnf->chordSymbolTypeface == nullptr)
        return juce::Font (juce::jmax (1.0f, height));

    juce::Font font (lnf->chordSymbolTypeface);
    font.setHeight (juce::jmax (1.0f, height));
    return font;
}

void ChordMarkerTrack::setMarkerTree (juce::ValueTree markersTree, juce::UndoManager* undoManager)
{
    // The base class rebuilds the markers first, so the recolouring and labels below act on the
    // new ones; only the first chord is tested for opaque white before all are recoloured, outside
    // the undo history.
    MarkerTrack::setMarkerTree (std::move (markersTree), undoManager);

    // Chords written without colours (opaque white) take the lane's chord colour.
    if (getNumMarkers() > 0 && getMarker (0).markerColor.get() == juce::Colour (0xffffffff))
        for (int i = 0; i < getNumMarkers(); ++i)
            getMarker (i).state.setProperty (IDs::markerColor, defaultChordColour.toString(), nullptr);

    const auto format = m_chordsModel != nullptr ? m_chordsModel->GetChordNotationFormat() : 0;
    forEachChordMarker ([this, format] (ChordMarker& chord)
    {
        chord.transpose = transpose;
        chord.notationFormat = format;
        chord.updateDisplayText (keyIndex);
    });
}

std::unique_ptr<GenericMarker> ChordMarkerTrack::createDragCopy (const GenericMarker& source)
{
    // Chord markers are copied as ChordMarker, so the dragged copy stays a chord marker; other
    // markers use the base copy.
    if (const auto* chord = dynamic_cast<const ChordMarker*> (&source))
        return std::make_unique<ChordMarker> (*chord);
    return MarkerTrack::createDragCopy (source);
}

void ChordMarkerTrack::newObjectAdded (GenericMarker* marker)
{
    if (auto* chord = dynamic_cast<ChordMarker*> (marker))
    {
        // The chord gets the model's format, the lane's transposition and a new label before the
        // base class handles the new marker.
        chord->notationFormat = m_chordsModel != nullptr ? m_chordsModel->GetChordNotationFormat() : 0;
        chord->transpose = transpose;
        chord->updateDisplayText (keyIndex);
    }

    MarkerTrack::newObjectAdded (marker);
}

std::unique_ptr<MarkerEditControl> ChordMarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    return std::make_unique<MarkerEditControl> (lane, 1, true, false, true, getLabelSet(),
                                                std::make_unique<ChordLabelEditor> (getLabelSet()));
}

bool ChordMarkerTrack::customiseMarkerEditor (MarkerEditControl& control)
{
    auto& editor = control.getEditor();
    editor.getCaption().setText ("Chord:", juce::dontSendNotification);
    editor.getTextEditor().setFont (getMarkerFont (20));
    // A fresh entry is limited to these characters and any text to 10 characters; passing true
    // hands ownership of the filter to the text editor.
    editor.getTextEditor().setInputFilter (new ChordNameFilter ("ABCDEFGN-?", 10), true);
    return true;
}

void ChordMarkerTrack::setMarkerTextAndColour (const juce::String&, const juce::String& colour, GenericMarker& marker)
{
    // Only the colour is written, through the lane's undo manager, so the change can be undone.
    marker.state.setProperty (IDs::markerColor, colour, getUndoManager());
}

void ChordMarkerTrack::initNewMarker (juce::ValueTree& tree, float)
{
    tree.setProperty (IDs::markerText, "C", nullptr);

    const auto& labelSet = getLabelSet();
    const auto first = labelSet != nullptr ? labelSet->GetTree().getChild (0) : juce::ValueTree();
    // The colour of the first label-set entry; white when there is no label set or it has no
    // entries, the same value setMarkerTree treats as uncoloured.
    tree.setProperty (IDs::markerColor, first.isValid() ? first[IDs::color].toString() : juce::Colours::white.toString(), nullptr);
}

//==============================================================================
// Click to play.

bool ChordMarkerTrack::clickPlaysChords (const juce::MouseEvent& e) const
{
    const auto mods = e.mods;
    // Only a plain left click counts: no other button and no modifier key.
    const bool onlyLeft = mods.isLeftButtonDown() && ! mods.isMiddleButtonDown() && ! mods.isRightButtonDown()
                          && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
    // The setting counts as on when it is absent.
    return onlyLeft && (bool) readSetting (clickPlaysChordsSetting, true);
}

void ChordMarkerTrack::mouseDown (const juce::MouseEvent& e)
{
    // The base class handles the press first, so the selection already reflects this click.
    MarkerTrack::mouseDown (e);

    // Only when exactly one chord is selected; its raw marker text is sent with the lane's
    // transposition.
    if (clickPlaysChords (e) && getSelection().size() == 1)
        playChord (getSelection().getFirst()->markerText.get(), transpose);
}

void ChordMarkerTrack::mouseUp (const juce::MouseEvent& e)
{
    MarkerTrack::mouseUp (e);

    // An empty label stops whatever chord the press started.
    if (clickPlaysChords (e))
        playChord ({}, transpose);
}

void ChordMarkerTrack::playChord (const juce::String& label, int transposition)
{
    if (auto* app = TheApp::getApp())
        app->m_models.Get<PianoBarDataModel> ("PianoBar")->parseChordSymbol (label, transposition, true);
}

//==============================================================================
void ChordMarkerTrack::popupMenuResult (int result)
{
    // The time of the mouse press that opened the menu, used for adding chords and finding the
    // section.
    const auto t = getMouseDownTime();

    switch (result)
    {
        case addChordResult:
            addMarker (-1, -1, nullptr, t);
            return;

        case copyChordsInSection:
        case copyChordsToAllSections:
        case pasteChordsToSection:
        {
            auto* sections = dynamic_cast<SectionMarkerTrack*> (getWorkAreaLanes().sections);
            // Without a section lane, or without a section at that time, the section commands do
            // nothing.
            auto* section = sections != nullptr ? sections->findSectionAt (t) : nullptr;
            if (section == nullptr)
                return;

            const auto start = section->startTime.get();
            // The copied range ends no earlier than it starts, even when the section's end time
            // lies before its start.
            if (result == copyChordsInSection)
                copyMarkersInRange (false, { start, juce::jmax (section->endTime.get(), start) });
            else if (result == copyChordsToAllSections)
                sections->copyChordsToAllNamedSections (section);
            else
                sections->pasteChordsToSection (section);
            return;
        }

        case simplifyChordsResult:
            // One undo step of its own, acting on the selection, or on all chords when none is
            // selected.
            SimplifyChords (true, false);
            return;

        case simplifyChordsOptions:
            if (auto* app = TheApp::getApp())
                app->m_commandManager.invoke (juce::ApplicationCommandTarget::InvocationInfo (simplifyChordsOptions), true);
            return;

        default:
            // Any other result goes to the base lane's menu handling.
            MarkerTrack::popupMenuResult (result);
            return;
    }
}

//==============================================================================
// Chord tidy-up: chords onto beats, bar starts preferred.

void ChordMarkerTrack::tidyUpTimings (int snapMode, bool ownTransaction)
{
    // Only the beat snap mode uses the chord-specific tidy-up; other modes use the base class.
    if (snapMode == beatSnapMode)
        tidyChordsOntoBeats (ownTransaction);
    else
        MarkerTrack::tidyUpTimings (snapMode, ownTransaction);
}

void ChordMarkerTrack::tidyChordsOntoBeats (bool ownTransaction)
{
    // The snapping provider must be a BeatsDataModel for beats to be read.
    auto* model = dynamic_cast<BeatsDataModel*> (getSnapping());
    const auto beatList = model != nullptr ? model->GetBeatTimings() : nullptr;

    // Without beats there is nothing to snap to; the chords stay where they are.
    if (model == nullptr || beatList == nullptr || beatList->empty() || getNumMarkers() == 0)
        return;

    const auto& beats = *beatList;
    auto* undo = getUndoManager();
    // The snap tolerance also serves as the smallest gap kept between two chords.
    const auto minGap = getSnapTolerance();

    if (ownTransaction && undo != nullptr)
        undo->beginNewTransaction ("Tidy up timings");

    std::vector<GenericMarker*> taken;
    getSelectedMarkers (taken);
    const auto numMarkers = (size_t) getNumMarkers();
    // Computed before the selection is extended: with no selection, one selected chord or all
    // chords selected, the selection is cleared at the end.
    const bool wholeLane = taken.size() < 2 || taken.size() == numMarkers;

    if (taken.empty())
    {
        // With nothing selected, every chord is selected and taken.
        for (int i = 0; i < getNumMarkers(); ++i)
        {
            getMarker (i).selected = true;
            getMarker (i).changed();
            taken.push_back (&getMarker (i));
        }
    }
    else
    {
        // The chords of the first selected chord's bar that lie before it move with it.
        const auto bar = barStartOf (beats, taken.front()->startTime.get());
        // Walks back from the chord before the first selected one, prepending each chord in the
        // same bar until one lies in another bar, which keeps the list in lane order.
        for (auto i = indexOf (taken.front()); --i >= 0;)
        {
            auto* marker = &getMarker (i);
            if (barStartOf (beats, marker->startTime.get()) != bar)
                break;
            taken.insert (taken.begin(), marker);
        }
    }

    // newStart follows the moves while oldStart keeps the original time, so pass 2 can tell which
    // way pass 1 moved a chord; bar stays -1 for a chord left at time 0.
    struct Record
    {
        juce::ValueTree tree;
        float newStart, oldStart;
        int bar = -1, beatIndex = 0;
    };
    std::vector<Record> records;
    for (auto* marker : taken)
        records.push_back ({ marker->state, marker->startTime.get(), marker->startTime.get() });

    // Every move goes through the undo manager and keeps newStart in step with the tree.
    const auto moveTo = [undo] (Record& record, float t)
    {
        record.tree.setProperty (IDs::startTime, (double) t, undo);
        record.newStart = t;
    };

    // Pass 1: every chord onto its nearest beat, kept apart from the one before.
    double prev = -1.0;
    for (auto& record : records)
    {
        // A chord at exactly 0 stays there and becomes the reference for the next one.
        if (record.newStart == 0.0f)
        {
            prev = 0.0;
            continue;
        }

        // The snap result gives the beat time plus its bar and beat index, kept for pass 2.
        const auto snapped = model->SnapToBeatDivision (record.newStart, 1.0);
        auto t = (double) snapped.time;
        // A chord landing before the previous one or within 5 ms of it is pushed half a beat, at
        // least minGap, past it. Example: two chords snapping to 2.0 s with 0.5 s beats place the
        // second at 2.25 s; in the last bar halfBeatAt is 0, so minGap is used.
        if (prev > t || std::abs (t - prev) < 0.005)
            t = prev + juce::jmax (halfBeatAt (*model, beats, t), minGap);

        moveTo (record, (float) t);
        record.bar = snapped.bar;
        record.beatIndex = snapped.index;
        prev = t;
    }

    // Pass 2: a chord just before or just after a bar line moves onto it.
    const auto first = nearestBarStart (beats, records.front().newStart);
    // The last bar line is capped at size - 2 so a following entry always exists; the loop below
    // also requires at least two entries.
    const auto last = juce::jmin (nearestBarStart (beats, records.back().newStart), beats.size() - 2);
    prev = -1.0;
    size_t next = 0;

    // Walks the beat entries from the first to the last bar line; records are consumed once, in
    // order, through next, which is shared across entries.
    for (auto e = first; beats.size() >= 2 && e <= last && next < records.size(); ++e)
    {
        const auto rt = (double) beats[e].time;
        const auto d = beats[e].bar;
        const auto c = beatsPerBarAt (*model, rt);
        if (c < 1)
            continue;

        // In a one-beat bar the "second beat" is the bar line itself.
        const auto secondBeat = c == 1 ? 0 : 1;
        int lastBeatBefore = -1, onLine = -1, justAfter = -1;

        // Takes every record up to the second beat of entry e's bar, noting the last one on the
        // previous bar's final beat, on e's time, or on the second beat.
        for (; next < records.size(); ++next)
        {
            const auto& record = records[next];
            if ((record.bar == d && record.beatIndex > secondBeat) || record.bar > d)
                break;

            if (record.beatIndex == c - 1 && record.bar == d - 1)
                lastBeatBefore = (int) next;
            else if ((double) record.newStart == rt)
                onLine = (int) next;
            else if (record.bar == d && record.beatIndex == secondBeat)
                justAfter = (int) next;
        }

        // A chord already on the line wins; else a chord on the second beat that pass 1 moved
        // later; else a chord on the previous bar's last beat that pass 1 moved earlier. Example:
        // with a bar line at 4.0 s and 0.5 s beats, a chord at 4.45 s snapped later to 4.5 s, so
        // it goes onto 4.0 s.
        int chosen = -1;
        if (onLine >= 0)
            chosen = onLine;
        else if (justAfter >= 0 && records[(size_t) justAfter].newStart > records[(size_t) justAfter].oldStart)
            chosen = justAfter;
        else if (lastBeatBefore >= 0 && records[(size_t) lastBeatBefore].newStart < records[(size_t) lastBeatBefore].oldStart)
            chosen = lastBeatBefore;

        auto t = rt;
        // If the previous entry's target already reaches this line, the target is pushed past it
        // as in pass 1.
        if (prev >= rt)
            t = prev + juce::jmax (halfBeatAt (*model, beats, rt), minGap);
        // prev advances for every entry, whether or not a chord is moved.
        prev = t;

        if (chosen >= 0)
        {
            auto& record = records[(size_t) chosen];
            moveTo (record, (float) t);
            // A moved chord is recorded as lying on the bar line.
            record.bar = d;
            record.beatIndex = 0;
        }
    }

    joinMarkers (undo);
    invalidateLayout (true, true);

    if (wholeLane)
        deselectAll();

    // beginNewTransaction without a name closes the tidy-up step, so later edits are not merged
    // into it.
    if (ownTransaction && undo != nullptr)
        undo->beginNewTransaction();

    repaint();
}

//==============================================================================
// Chord simplification.

juce::String ChordMarkerTrack::simplifyChordName (const juce::String& name, int level, bool showBass)
{
    std::string root, quality, third, bass;
    std::vector<std::string> extensions;
    splitChordLabel (name.toStdString(), root, quality, third, bass, &extensions);
    // Moves at most one altered tension from the quality into the extension list before the
    // quality is split further.
    parseChordExtensions (quality, extensions);

    std::string base, extended;
    ChordVoicing::splitChordQuality (quality, base, extended);

    // Without showBass the bass note is dropped at every level.
    if (! showBass)
        bass.clear();

    // Level 3 and above rejoins all parts, so only the bass choice and the tension move change the
    // name.
    if (level >= 3)
        return juce::String (joinChordLabel (root, quality, third, bass, extensions));

    const auto found = qualityTables().find (base);
    // An unknown base quality is logged and the name returned unchanged, bass included.
    if (found == qualityTables().end())
    {
        juce::Logger::writeToLog ("ERROR: Invalid chord quality in SimplifyChords: " + juce::String (quality));
        return name;
    }

    // Level 0 or below uses the major/minor form, levels 1 and 2 the triad form; e.g. "dim"
    // becomes "m" at level 0 and stays "dim" at level 1.
    std::string q = level <= 0 ? found->second.first : found->second.second;

    // Level 2 appends the seventh form of the extended part and keeps only first-octave tensions,
    // so base "min" with extended part "9" becomes "m7"; levels 0 and 1 drop every extension.
    if (level == 2)
    {
        if (const auto form = extendedFormTable().find (extended); form != extendedFormTable().end())
            q += form->second;
        std::erase_if (extensions, isSecondOctaveExtension);
    }
    else
    {
        extensions.clear();
    }

    return juce::String (joinChordLabel (root, q, third, bass, extensions));
}

void ChordMarkerTrack::SimplifyChords (bool ownTransaction, bool wholeLane)
{
    auto* undo = getUndoManager();

    if (ownTransaction && undo != nullptr)
        undo->beginNewTransaction ("simplify chords");

    std::vector<GenericMarker*> taken;
    getSelectedMarkers (taken);
    // allSelected is taken from the selection before wholeLane replaces it.
    const bool allSelected = taken.empty() || taken.size() == (size_t) getNumMarkers();

    // With wholeLane or nothing selected, every chord is selected and taken.
    if (taken.empty() || wholeLane)
    {
        taken.clear();
        for (int i = 0; i < getNumMarkers(); ++i)
        {
            getMarker (i).selected = true;
            getMarker (i).changed();
            taken.push_back (&getMarker (i));
        }
    }

    struct Record
    {
        double start, end;
        juce::String text;
    };
    std::vector<Record> records;
    for (auto* marker : taken)
        records.push_back ({ marker->startTime.get(), juce::jmax (marker->endTime.get(), marker->startTime.get()),
                             marker->markerText.get() });

    // Level defaults to 2 and showBass to on when the settings lack them.
    const auto level = (int) readSetting (IDs::SimplifyChords, 2);
    const auto showBass = (bool) readSetting (simplifyShowBassSetting, true);

    // With the bass shown and level above 2 the names would only be rejoined, so the texts stay as
    // they are and nothing merges.
    if (! (showBass && level > 2) && ! records.empty())
    {
        for (auto& record : records)
            record.text = simplifyChordName (record.text, level, showBass);

        std::vector<Record> merged;
        // Neighbouring records whose simplified texts are equal form one run that starts at the
        // first one's start and ends at the last one's end.
        auto run = records.front();
        for (size_t i = 1; i < records.size(); ++i)
        {
            if (records[i].text == run.text)
            {
                run.end = records[i].end;
            }
            else
            {
                merged.push_back (run);
                run = records[i];
            }
        }
        // The final run is still open after the loop and is added here unless a run with the same
        // start was already added.
        if (merged.empty() || merged.back().start != run.start)
            merged.push_back (run);
        records = std::move (merged);
    }

    size_t index = 0;
    std::vector<GenericMarker*> removed;
    for (auto* marker : taken)
    {
        // Markers and records are both in taken order; a marker whose start matches the next
        // record's start within 1e-5 s takes its text, and a marker absorbed into a run is
        // removed. Example: chords at 0, 1 and 2 s whose first two simplify alike give records at
        // 0 and 2 s, so the chord at 1 s goes.
        if (index < records.size() && std::abs ((double) marker->startTime.get() - records[index].start) < sameTime)
            marker->setText (records[index++].text, undo);
        else
            removed.push_back (marker);
    }

    // Removal waits until the walk over taken is done, so the walked pointers stay valid during
    // it.
    for (auto* marker : removed)
        removeMarker (marker);

    invalidateLayout (true, true);

    // The selection made for the operation is cleared when it covered the whole lane.
    if (allSelected)
        deselectAll();

    // Closes the undo step opened above.
    if (ownTransaction && undo != nullptr)
        undo->beginNewTransaction();

    repaint();
}
