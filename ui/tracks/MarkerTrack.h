#pragma once

#include "models/ViewAreaDataModel.h"
#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/MarkerTrackBase.h"
#include "ui/tracks/ValueTreeObjectList.h"

#include <functional>
#include <memory>

/** A marker lane: the markers of one "Marker" list drawn along the song, edited through the lane's
    undo manager.

    The lane keeps one marker object per "Marker" child of its tree, in the tree's order, made by the
    lane's factory (so a chord lane makes chord markers), and converts time to pixels against the
    view area's visible range. Message thread only.
*/
class MarkerTrack : public MarkerTrackBase,
                    public ValueTreeObjectList<GenericMarker>,
                    private ViewAreaDataModel::Listener
{
public:
    /** Makes the lane's kind of marker for a "Marker" child. */
    using MarkerFactory = std::function<std::unique_ptr<GenericMarker> (const juce::ValueTree&, MarkerTrack&)>;

    static std::unique_ptr<GenericMarker> makeGenericMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    /** The undo manager may be null: the lane's edits are then not undoable. colourId is the lane's
        background; marker outlines use colourId + 2 (unselected) and + 3 (selected). */
    explicit MarkerTrack (juce::UndoManager* undoManager = nullptr,
                          MarkerFactory factory = makeGenericMarker,
                          int colourId = 0x231000e);
    ~MarkerTrack() override;

    /** Shows the "Marker" children of the tree, in their order; the selection is cleared. */
    void setMarkersTree (juce::ValueTree markersTree);
    const juce::ValueTree& getMarkersTree() const noexcept { return parent; }

    /** Follows the view area's visible range (null: a fixed range of 0..10 s). */
    void setViewArea (ViewAreaDataModel* viewArea);

    int getNumMarkers() const noexcept { return objects.size(); }
    GenericMarker& getMarker (int index) const { return *objects.getUnchecked (index); }

    juce::UndoManager* getUndoManager() const noexcept { return m_undoManager; }
    int getColourId() const noexcept { return m_colourId; }

    //==============================================================================
    // Selection.
    void selectMarker (GenericMarker* marker);
    void deselectMarker (GenericMarker* marker);
    void clearSelection();
    const juce::Array<GenericMarker*>& getSelection() const noexcept { return m_selection; }
    GenericMarker* getCurrentMarker() const noexcept { return m_currentMarker; }

    /** The topmost marker under a point in component coordinates. */
    MarkerHit findMarkerAt (juce::Point<int> point);

    //==============================================================================
    double timeToX (double seconds) const override;
    double xToTime (int x) const override;
    double durationToWidth (double seconds) const override;
    double widthToDuration (int pixels) const override;
    juce::Font getFont() const override { return m_font; }
    void invalidateLayout (bool positions, bool texts) override;
    void layoutMarkers (bool positions, bool texts);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The lanes add their own commands.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

    //==============================================================================
    bool isSuitableType (const juce::ValueTree& tree) const override;
    GenericMarker* createNewObject (const juce::ValueTree& tree) override;
    void deleteObject (GenericMarker* marker) override { delete marker; }
    void newObjectAdded (GenericMarker* marker) override;
    void objectRemoved (GenericMarker* marker) override;
    void objectOrderChanged() override {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void visibleRangeChanged (juce::Range<double> range) override;
    void visibleLengthChanged (double length) override;
    void totalRangeChanged (juce::Range<double> range) override;
    void rebuildSelection();

    juce::UndoManager* m_undoManager;
    MarkerFactory m_factory;
    int m_colourId;
    ViewAreaDataModel* m_viewArea = nullptr;
    juce::Range<double> m_visibleRange { 0.0, 10.0 };
    juce::Font m_font { 14.0f };
    bool m_needsPositionLayout = true, m_needsTextLayout = true;
    juce::Array<GenericMarker*> m_selection;
    GenericMarker* m_currentMarker = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrack)
};
