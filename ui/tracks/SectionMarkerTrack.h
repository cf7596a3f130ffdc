#pragma once

#include "models/TransportModel.h"
#include "ui/tracks/MarkerTrack.h"

/** The section lane: contiguous sections over a section timings tree (the work area builds one on the
    main sections and one on the sub-sections), with bar-count badges, the progress of the section
    analysis named after it ("Section 1" for the first section lane of a run), and the operations that
    copy and paste chords and note markers section by section. Message thread only.
*/
class SectionMarkerTrack : public MarkerTrack
{
public:
    /** The tree, the lane name, the view area, the snapping provider (the "Bars" model), the transport,
        the marker factory (createSectionMarker) and the marker kind name; `initialise` then builds the markers. */
    SectionMarkerTrack (juce::ValueTree sectionsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                        SnappingInterface* snapping, TransportModel* transport, MarkerFactory factory,
                        const juce::String& kindName);
    ~SectionMarkerTrack() override;

    /** The section lane's marker factory. */
    static std::unique_ptr<GenericMarker> createSectionMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    /** The section starting at t (within 1e-5 s), else the one holding t; null before the first. */
    GenericMarker* findSectionAt (double t) const;

    //==============================================================================
    // By section; the chord and notes lanes are the work area's (setWorkAreaLanes).

    /** Copies the chords of the section and pastes them into every other section of the same name, as
        one undo step. */
    void copyChordsToAllNamedSections (GenericMarker* section);
    /** The same for the note markers. */
    void copyNotesToAllNamedSections (GenericMarker* section);
    /** Pastes the chord lane's clipboard into the section. */
    void pasteChordsToSection (GenericMarker* section);
    /** Pastes the notes lane's clipboard into the section. */
    void pasteNotesToSection (GenericMarker* section);

    //==============================================================================
    LaneKind getLaneKind() const override { return LaneKind::sections; }
    void tidyUpTimings (int snapMode, bool ownTransaction) override;
    std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane) override;
    void popupMenuResult (int result) override;
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void hideGauge (std::shared_ptr<GuiAttachment> gauge) override;

private:
    void copyToAllNamedSections (GenericMarker* section, MarkerTrack* target, bool rememberOrigin, const char* transactionName);
    static juce::Range<float> rangeOf (const GenericMarker& section);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionMarkerTrack)
};
