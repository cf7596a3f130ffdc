/*
 * Runs the notes lane: it builds NoteMarkers, keeps the tree's NotesNumTextLines equal to the most
 * lines any note's text has, and derives lane height from that. Every tree change that can alter
 * text line counts goes through the base handler first and then recounts. A changed count triggers
 * a relayout of the parent. New notes get numbered text continued from a nearby note, and the
 * first colour of the label set. Context-menu results for bar conversion and section copy/paste
 * are handled here; all others go to MarkerTrack.
 */
#include "ui/tracks/NotesMarkerTrack.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/NoteMarker.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include <cmath>
#include <limits>

namespace
{
// Menu result IDs this lane handles itself in popupMenuResult.
constexpr int convertToBarsResult = 47;
constexpr int copyNotesInSection = 0x30140d, copyNotesToAllSections = 0x30140e, pasteNotesToSection = 0x30140f;

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Trees without the property count as one line.
int numTextLinesOf (const juce::ValueTree& notesTree)
{
    return (int) notesTree.getProperty (IDs::NotesNumTextLines, 1);
}
} // namespace

NotesMarkerTrack::NotesMarkerTrack (juce::ValueTree notesTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                    SnappingInterface* snapping)
    : MarkerTrack (std::move (notesTree), name, viewArea, snapping, createNoteMarker, AppLookAndFeel::notesLaneColourId, "Note",
                   false, "Note", "Note")
{
    // Without a running app the lane keeps whatever label set MarkerTrack starts with.
    if (auto* app = TheApp::getApp())
        setLabelSet (app->m_labelSets.m_noteSet);
}

NotesMarkerTrack::~NotesMarkerTrack() = default;

std::unique_ptr<GenericMarker> NotesMarkerTrack::createNoteMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<NoteMarker> (tree, &lane);
}

int NotesMarkerTrack::getTrackHeight (const juce::ValueTree& notesTree)
{
    // One row per text line at the note font height, plus 8 px. At scale 1 with two lines that is
    // 2·16 + 8 = 40.
    return numTextLinesOf (notesTree) * (int) (16.0f * getLaneScaleFactor()) + 8;
}

//==============================================================================
void NotesMarkerTrack::updateNumTextLines()
{
    auto tree = getMarkersTree();
    if (! tree.isValid())
        return;

    int lines = 1;
    for (const auto& child : tree)
        lines = juce::jmax (lines, NoteMarker::countLines (child[IDs::markerText].toString()));

    // Writing only on change avoids a property-change notification and a parent relayout on every
    // edit that leaves the maximum unchanged.
    if (lines == numTextLinesOf (tree))
        return;

    tree.setProperty (IDs::NotesNumTextLines, lines, nullptr);

    // The work area sizes its lanes from the tree: it lays them out again.
    if (auto* workArea = getParentComponent())
        workArea->resized();
}

void NotesMarkerTrack::setMarkerTree (juce::ValueTree notesTree, juce::UndoManager* undoManager)
{
    // The base must install the new tree before the count is taken from getMarkersTree.
    MarkerTrack::setMarkerTree (std::move (notesTree), undoManager);
    updateNumTextLines();
}

void NotesMarkerTrack::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    MarkerTrack::valueTreePropertyChanged (tree, property);

    // Only text edits can change line counts. Other property changes need no recount.
    if (property == IDs::markerText)
        updateNumTextLines();
}

void NotesMarkerTrack::valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& child)
{
    MarkerTrack::valueTreeChildAdded (tree, child);
    updateNumTextLines();
}

void NotesMarkerTrack::valueTreeChildRemoved (juce::ValueTree& exParent, juce::ValueTree& child, int index)
{
    MarkerTrack::valueTreeChildRemoved (exParent, child, index);
    updateNumTextLines();
}

//==============================================================================
juce::String NotesMarkerTrack::makeNewNoteText (float seconds) const
{
    const auto& tree = getMarkersTree();
    const auto count = tree.getNumChildren();
    // The plain numbering: one more than the number of notes already in the tree.
    const auto fallback = juce::String (count + 1);

    // A time of -1 means no placement time is known.
    if (seconds == -1.0f || count == 0)
        return fallback;

    // The note at the time, else the latest one starting before it.
    int at = -1;
    for (int i = 0; i < count; ++i)
    {
        const auto start = (double) tree.getChild (i)[IDs::startTime];
        if (std::abs (start - (double) seconds) < 0.00001)
        {
            at = i;
            break;
        }
        // If no note starts exactly at the time, this picks the latest start before it. When none
        // starts earlier, at stays -1 and the fallback is returned.
        if (start < (double) seconds && (at < 0 || start >= (double) tree.getChild (at)[IDs::startTime]))
            at = i;
    }

    // The walk goes back through earlier children by tree index, not by time, until it reaches a
    // note ending in a number.
    for (int i = at; i >= 0; --i)
    {
        const auto text = tree.getChild (i)[IDs::markerText].toString();

        // A note whose text starts with a digit ends the search with the plain count, even if
        // earlier notes end in numbers.
        if (text.isNotEmpty() && isDigit (text[0]))
            return fallback;

        // Text must have at least two characters and end in a digit to be continued. "Verse 9"
        // becomes "Verse 10".
        if (text.length() < 2 || ! isDigit (text.getLastCharacter()))
            continue;

        auto digitsStart = text.length();
        while (digitsStart > 0 && isDigit (text[digitsStart - 1]))
            --digitsStart;

        // A number too large to count on gets the plain count instead.
        const auto digits = text.substring (digitsStart).trimCharactersAtStart ("0");
        if (digits.length() > 10 || digits.getLargeIntValue() >= std::numeric_limits<int>::max())
            return fallback;

        return text.substring (0, digitsStart) + juce::String (digits.getIntValue() + 1);
    }

    return fallback;
}

void NotesMarkerTrack::initNewMarker (juce::ValueTree& tree, float seconds)
{
    tree.setProperty (IDs::markerText, makeNewNoteText (seconds), nullptr);

    juce::String name, colour;
    if (const auto& labelSet = getLabelSet())
        MarkerLabelSet::GetFirstEntry (labelSet->GetTree(), name, colour);

    // White is used when there is no label set or its first entry has no colour.
    tree.setProperty (IDs::markerColor, colour.isNotEmpty() ? colour : juce::Colours::white.toString(), nullptr);
}

//==============================================================================
void NotesMarkerTrack::paint (juce::Graphics& g)
{
    MarkerTrack::paint (g);

    const auto id = getColourId();
    // The frame takes the contrasting text colour for the lane's background if that colour is set
    // anywhere. Otherwise it is white.
    const auto frame = isColourSpecified (id) || getLookAndFeel().isColourSpecified (id)
                         ? GenericMarker::getTextColourFor (findColour (id))
                         : juce::Colours::white;
    g.setColour (frame.withAlpha ((juce::uint8) 0x33));
    g.drawRect (getLocalBounds(), 1);
}

std::unique_ptr<MarkerEditControl> NotesMarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    // The editor is given the lane's current line count, at least 1.
    return std::make_unique<MarkerEditControl> (lane, juce::jmax (1, numTextLinesOf (getMarkersTree())), true, false, true,
                                                getLabelSet(), nullptr);
}

bool NotesMarkerTrack::customiseMarkerEditor (MarkerEditControl& control)
{
    // The editor is then set to four lines, whatever count it was created with. Returning true
    // reports that the control was customised.
    control.getEditor().SetNumLines (4);
    return true;
}

//==============================================================================
GenericMarker* NotesMarkerTrack::sectionAtMenuTime() const
{
    auto* sections = getWorkAreaLanes().sections;
    // Finds the section under the time of the mouse-down that opened the menu. Without a sections
    // lane there is none.
    return sections != nullptr ? sections->findMarkerAtTime (getMouseDownTime()) : nullptr;
}

void NotesMarkerTrack::convertSelectionToBars()
{
    const auto& selection = getSelection();
    if (selection.isEmpty())
        return;

    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;

    std::vector<float> times;
    for (auto* note : selection)
        times.push_back (note->startTime.get());

    const auto first = (double) times.front();
    // The range runs from the first to the last selected note in selection order. Its end is kept
    // from falling below its start.
    const auto last = juce::jmax ((double) times.back(), first);
    app->m_models.Get<BeatsDataModel> ("Bars")->ReplaceBarsInRange (times, getUndoManager(), true, first, last);
}

void NotesMarkerTrack::popupMenuResult (int result)
{
    switch (result)
    {
        case convertToBarsResult:
            convertSelectionToBars();
            return;

        case copyNotesInSection:
            if (auto* section = sectionAtMenuTime())
            {
                const auto start = section->startTime.get();
                // The copy range ends at the section's end, or at its start if the end is earlier.
                copyMarkersInRange (true, { start, juce::jmax (section->endTime.get(), start) });
            }
            return;

        case copyNotesToAllSections:
            if (auto* section = sectionAtMenuTime())
                if (auto* sections = dynamic_cast<SectionMarkerTrack*> (getWorkAreaLanes().sections))
                    sections->copyNotesToAllNamedSections (section);
            return;

        case pasteNotesToSection:
            if (auto* section = sectionAtMenuTime())
                if (auto* sections = dynamic_cast<SectionMarkerTrack*> (getWorkAreaLanes().sections))
                    sections->pasteNotesToSection (section);
            return;

        default:
            // Every other result is left to MarkerTrack.
            MarkerTrack::popupMenuResult (result);
            return;
    }
}
