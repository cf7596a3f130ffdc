/*
 * Runs the section lane. It names each new lane instance, snaps sections to bars, and turns the
 * section under a right-click into a time range for copying or pasting chords and notes on the
 * work area's chord and notes lanes. findSectionAt resolves the menu time to a section, and
 * rangeOf turns that section into a start..end range for the target lane's copy and paste calls.
 * While a gauge shows on a section timings tree, the sub-section lane is disabled. It is enabled
 * again when the gauge hides, unless the sub-section lane shows its own gauge.
 */
#include "ui/tracks/SectionMarkerTrack.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/SectionMarker.h"

#include <cmath>

namespace
{
// This counter is shared by every lane in the process, so the default names run Section 1, Section
// 2 and so on in construction order.
int nextInstanceNumber = 1;

// The snap mode the lane starts with and the one tidyUpTimings always forces.
constexpr int barSnapMode = 2;

constexpr int copyChordsInSection = 0x301402, copyChordsToAllSections = 0x301403, pasteChordsResult = 0x301404;
constexpr int copyNotesInSection = 0x30140d, copyNotesToAllSections = 0x30140e, pasteNotesResult = 0x30140f;
} // namespace

SectionMarkerTrack::SectionMarkerTrack (juce::ValueTree sectionsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                        SnappingInterface* snapping, TransportModel*, MarkerFactory factory,
                                        const juce::String& kindName)
    : MarkerTrack (std::move (sectionsTree), name, viewArea, snapping, std::move (factory), AppLookAndFeel::sectionLaneColourId,
                   kindName, true, "Section " + juce::String (nextInstanceNumber++), "Analyzing Sections:")
{
    setDefaultSnapMode (barSnapMode);

    // Without a running app, the lane gets no label set.
    if (auto* app = TheApp::getApp())
        setLabelSet (app->m_labelSets.m_sectionSet);
}

SectionMarkerTrack::~SectionMarkerTrack() = default;

std::unique_ptr<GenericMarker> SectionMarkerTrack::createSectionMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<SectionMarker> (tree, &lane);
}

GenericMarker* SectionMarkerTrack::findSectionAt (double t) const
{
    GenericMarker* before = nullptr;

    // The scan relies on markers ordered by start time and stops at the first start past t. With
    // starts 0, 10 and 20: t 15 gives the 10 s section, t 9.999995 also gives it through the
    // tolerance, and t -1 gives null.
    for (int i = 0; i < getNumMarkers(); ++i)
    {
        auto* marker = &getMarker (i);
        const auto start = (double) marker->startTime.get();

        if (std::abs (start - t) < 1e-5)
            return marker;
        if (start > t)
            return before;

        before = marker;
    }

    return before;
}

juce::Range<float> SectionMarkerTrack::rangeOf (const GenericMarker& section)
{
    const auto start = section.startTime.get();
    // An end before the start collapses to an empty range at the start, so the copy and paste
    // calls never get a reversed range.
    return { start, juce::jmax (section.endTime.get(), start) };
}

//==============================================================================
void SectionMarkerTrack::copyToAllNamedSections (GenericMarker* section, MarkerTrack* target, bool rememberOrigin,
                                                 const char* transactionName)
{
    if (section == nullptr || target == nullptr)
        return;

    auto* undo = getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (transactionName);

    target->copyMarkersInRange (rememberOrigin, rangeOf (*section));
    target->deselectAll();

    const auto name = section->markerText.get();
    for (int i = 0; i < getNumMarkers(); ++i)
    {
        auto& other = getMarker (i);
        // Sections match on exact marker text, and the source is skipped by address. The source's
        // range is copied once, then pasted into each other section with the same text.
        if (&other == section || other.markerText.get() != name)
            continue;

        target->pasteMarkersInRange ({}, rangeOf (other));
        target->deselectAll();
    }

    // Starting an unnamed transaction closes the named one, so later edits do not join it.
    if (undo != nullptr)
        undo->beginNewTransaction ({});
}

void SectionMarkerTrack::copyChordsToAllNamedSections (GenericMarker* section)
{
    copyToAllNamedSections (section, getWorkAreaLanes().chords, false, "Copy chords to all named sections");
}

void SectionMarkerTrack::copyNotesToAllNamedSections (GenericMarker* section)
{
    copyToAllNamedSections (section, getWorkAreaLanes().notes, true, "Copy Notes to all named sections");
}

void SectionMarkerTrack::pasteChordsToSection (GenericMarker* section)
{
    if (auto* chords = getWorkAreaLanes().chords; chords != nullptr && section != nullptr)
        chords->pasteMarkersInRange ("Paste Chords to Section", rangeOf (*section));
}

void SectionMarkerTrack::pasteNotesToSection (GenericMarker* section)
{
    auto* notes = getWorkAreaLanes().notes;
    if (notes == nullptr || section == nullptr)
        return;

    auto* undo = getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction ("Paste notes to section");

    notes->pasteMarkersInRange ("Paste Notes to Section", rangeOf (*section));

    if (undo != nullptr)
        undo->beginNewTransaction ({});
}

//==============================================================================
void SectionMarkerTrack::tidyUpTimings (int, bool ownTransaction)
{
    // Sections always snap to bars, whatever the caller asks for.
    MarkerTrack::tidyUpTimings (barSnapMode, ownTransaction);
}

std::unique_ptr<MarkerEditControl> SectionMarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    // The lane's default: the window closes when the edit ends, whether or not it was cancelled.
    auto control = MarkerTrack::CreateMarkerEditor (lane);
    control->m_changeAllToggle.setToggleState (false, juce::dontSendNotification);
    return control;
}

void SectionMarkerTrack::popupMenuResult (int result)
{
    const auto lanes = getWorkAreaLanes();
    // Only these six ids are handled here; every other menu result goes to the base lane.
    const bool chordResult = result == copyChordsInSection || result == copyChordsToAllSections || result == pasteChordsResult;
    const bool notesResult = result == copyNotesInSection || result == copyNotesToAllSections || result == pasteNotesResult;

    if (! chordResult && ! notesResult)
    {
        MarkerTrack::popupMenuResult (result);
        return;
    }

    // The section used is the one at the time where the menu was opened; a click before the first
    // section does nothing.
    auto* section = findSectionAt (getMouseDownTime());
    if (section == nullptr)
        return;

    switch (result)
    {
        case copyChordsInSection:
            if (lanes.chords != nullptr)
                lanes.chords->copyMarkersInRange (false, rangeOf (*section));
            break;
        case copyChordsToAllSections: copyChordsToAllNamedSections (section); break;
        case pasteChordsResult:       pasteChordsToSection (section); break;
        case copyNotesInSection:
            if (lanes.notes != nullptr)
                lanes.notes->copyMarkersInRange (true, rangeOf (*section));
            break;
        case copyNotesToAllSections:  copyNotesToAllNamedSections (section); break;
        case pasteNotesResult:        pasteNotesToSection (section); break;
        default: break;
    }
}

void SectionMarkerTrack::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    MarkerTrack::showGauge (std::move (gauge));

    // Only a lane over a section timings tree disables the sub-section lane, and it never disables
    // itself when it is that lane.
    if (getMarkersTree().hasType (IDs::SectionTimings))
        if (auto* sub = getWorkAreaLanes().subSections; sub != nullptr && sub != this)
            sub->setEnabled (false);
}

void SectionMarkerTrack::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    MarkerTrack::hideGauge (std::move (gauge));

    // The sub-section lane was disabled with this one, so it comes back with it.
    if (getMarkersTree().hasType (IDs::SectionTimings))
        if (auto* sub = getWorkAreaLanes().subSections; sub != nullptr && sub != this && sub->getGauge() == nullptr)
            sub->setEnabled (true);
}
