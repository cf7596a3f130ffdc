#pragma once

#include "models/VariantConverters.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MarkerTrack;
class GenericMarker;

/** A tree listener whose callbacks do nothing, so that a subclass overrides only what it needs. */
class ValueTreePropertyChangeListener : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}
};

/** What a hit test found: the marker, the zone, and a second marker where a lane's own test names one. */
struct MarkerHit
{
    enum Zone { none = 0, boundary = 1, startEdge = 2, endEdge = 3, body = 4 };

    GenericMarker* marker = nullptr;
    int zone = none;
    GenericMarker* second = nullptr;
};

/** One marker on a lane: a live view of one "Marker" tree with its on-screen bounds, its selection and
    drawing state, its hit test and its drawing.

    The cached values have no undo manager: every undoable change goes through the lane, which writes
    the tree with its undo manager. Bounds are in lane pixels measured from time 0. Message thread only.
*/
class GenericMarker : public ValueTreePropertyChangeListener
{
public:
    enum DrawState { normal = 0, beingMoved = 1, reorderSource = 2, moveRefused = 3 };

    GenericMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);

    /** A free-standing copy on a new "Marker" tree of no parent, for drags; never selected. */
    explicit GenericMarker (const GenericMarker& source);

    ~GenericMarker() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    virtual void setText (const juce::String& text, juce::UndoManager* undoManager);
    virtual juce::String getText() const { return markerText.get(); }
    virtual void setTextJustification (int justification) { textJustification = justification; }

    /** A point in lane pixels from time 0. */
    virtual MarkerHit hitTest (juce::Point<int> point);

    /** visibleLeft is the lane x of the visible range's left edge, in the marker's coordinates. */
    virtual void draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft);
    virtual void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           juce::Justification justification);
    /** The filled box and its outline. */
    void drawBody (juce::Graphics& g, juce::Colour fill, int colourId);
    /** The label (getText) in the contrasting colour of the fill, kept in view from visibleLeft. */
    void drawLabel (juce::Graphics& g, juce::Colour fill, int laneWidth, float visibleLeft);

    /** Asks the owner for a relayout and a repaint. */
    virtual void changed();
    virtual void updateBounds (juce::Rectangle<int> laneArea, bool positions, bool texts);
    virtual int getDefaultJustification() const { return juce::Justification::centred; }
    /** height x fontScale, within 10..100. */
    virtual float getFontHeight() const;

    //==============================================================================
    /** The fill colour for the current draw state and opacity. */
    juce::Colour getFillColour() const;
    /** Opaque black or white, whichever reads better over the fill laid on white. */
    static juce::Colour getTextColourFor (juce::Colour fill);
    /** The label's left edge, or no value when the label is not drawn. */
    std::optional<float> getTextLeft (int laneWidth, float visibleLeft) const;
    juce::Rectangle<float> getBounds() const noexcept { return { x, y, width, height }; }

    juce::ValueTree state;
    juce::CachedValue<float> startTime;
    juce::CachedValue<float> endTime;
    juce::CachedValue<juce::String> markerText;
    juce::CachedValue<juce::Colour> markerColor;

    float fontScale = 0.9f;
    MarkerTrack* owner = nullptr;
    float x = 0.0f, y = 0.0f, width = 50.0f, height = 40.0f;
    int textJustification = 1; // 0 left, 1 centred, 2 right
    int drawState = normal;
    float opacity = 1.0f;
    float outlineThickness = 1.0f;
    int textWidth = 0;
    bool rounded = true;
    bool visible = true;
    bool selected = false;
    bool movable = true;
    bool widthFromText = false;
    bool keepTextInView = true;

protected:
    float horizontalSqueeze = 0.2f;

private:
    void bindValues();

    JUCE_LEAK_DETECTOR (GenericMarker)
};
