/*
 * Keeps one marker's cached text, times and colour bound to its value tree, and turns them into
 * lane-pixel bounds, a hit zone and a painted box with a label. bindValues links the cached values
 * and registers the marker as a listener. After that, any property change on its own tree calls
 * changed, which asks the owning lane to lay out and repaint again. The lane calls updateBounds to
 * set x, y, width, height and textWidth before hitTest and draw read them. draw fills and outlines
 * the body, then places the label where getTextLeft decides.
 */
#include "ui/tracks/GenericMarker.h"

#include "models/Identifiers.h"
#include "ui/tracks/MarkerTrack.h"

#include <cmath>

GenericMarker::GenericMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : state (markerTree), owner (ownerLane)
{
    bindValues();
}

// The copy gets a tree of its own, so edits to a drag copy never reach the original's tree. Only
// text, times and colour are written into it, and selected keeps its default of false.
GenericMarker::GenericMarker (const GenericMarker& source)
    : ValueTreePropertyChangeListener(),
      state (IDs::Marker),
      owner (source.owner),
      x (source.x), y (source.y), width (source.width), height (source.height),
      textJustification (source.textJustification),
      drawState (source.drawState),
      opacity (source.opacity),
      outlineThickness (source.outlineThickness),
      rounded (source.rounded),
      visible (source.visible),
      movable (source.movable),
      widthFromText (source.widthFromText),
      keepTextInView (source.keepTextInView)
{
    // These properties are set before bindValues adds the listener, so they trigger no changed
    // call. The colour is stored in its string form.
    state.setProperty (IDs::markerText, source.markerText.get(), nullptr);
    state.setProperty (IDs::startTime, (double) source.startTime.get(), nullptr);
    state.setProperty (IDs::endTime, (double) source.endTime.get(), nullptr);
    state.setProperty (IDs::markerColor, source.markerColor.get().toString(), nullptr);
    bindValues();
}

GenericMarker::~GenericMarker()
{
    state.removeListener (this);
}

void GenericMarker::bindValues()
{
    // These defaults are what the cached values read when the tree lacks the property: empty text,
    // time 0 and white.
    markerText.referTo (state, IDs::markerText, nullptr, {});
    startTime.referTo (state, IDs::startTime, nullptr, 0.0f);
    endTime.referTo (state, IDs::endTime, nullptr, 0.0f);
    markerColor.referTo (state, IDs::markerColor, nullptr, juce::Colours::white);
    state.addListener (this);
}

void GenericMarker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // A ValueTree listener also hears property changes in descendant trees, so this check keeps
    // child trees from forcing a relayout.
    if (tree == state)
        changed();
}

void GenericMarker::setText (const juce::String& text, juce::UndoManager* undoManager)
{
    markerText.setValue (text, undoManager);
    changed();

    if (owner != nullptr)
        owner->invalidateLayout (false, true);
}

void GenericMarker::changed()
{
    if (owner == nullptr)
        return;

    owner->invalidateLayout (true, true);
    owner->repaint();
}

float GenericMarker::getFontHeight() const
{
    // For example, a 40-pixel lane gives 40 × 0.9 = 36, and an 8-pixel lane gives 7.2, which is
    // clamped up to 10.
    return juce::jlimit (10.0f, 100.0f, height * fontScale);
}

MarkerHit GenericMarker::hitTest (juce::Point<int> point)
{
    // Markers wider than 10 get a 5-pixel grab zone at each end, and narrower ones get about half
    // their width, at least 1. Width 7 gives (8 − 1) / 2 = 3, and width 2 gives 1.
    const auto edge = width > 10.0f ? 5.0f : (float) juce::jmax (1, ((int) (width + 1.0f) - 1) / 2);
    const auto px = (float) point.x, py = (float) point.y;

    // Bounds are half-open, so the right and bottom pixels miss. An invisible marker never hits,
    // and an empty MarkerHit has zone none.
    if (! visible || px < x || px >= x + width || py < y || py >= y + height)
        return {};

    // The start edge is tested first, so where the two edge zones of a narrow marker meet, the
    // start edge wins.
    if (px <= x + edge)
        return { this, MarkerHit::startEdge, nullptr };

    return { this, px < x + width - edge ? MarkerHit::body : MarkerHit::endEdge, nullptr };
}

// The positions flag is unused, so x is recomputed on every call. For example, if start maps to
// 200 and end to 150 with widthFromText false, x becomes 150 and width becomes 50, so a reversed
// span keeps a non-negative width.
void GenericMarker::updateBounds (juce::Rectangle<int> laneArea, bool, bool texts)
{
    if (owner == nullptr)
        return;

    x = (float) owner->durationToWidth (startTime.get());
    y = (float) laneArea.getY();
    height = (float) laneArea.getHeight();

    if (texts)
    {
        // Text is measured only when texts is true; otherwise the previous textWidth is kept, and
        // both the text-derived width and the label placement use it.
        const auto font = owner->getMarkerFont ((int) getFontHeight());
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, getText(), 0.0f, 0.0f);
        textWidth = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    if (widthFromText)
    {
        // A text 40 pixels wide gives a marker 52 pixels wide. endTime is ignored in this mode.
        width = (float) (juce::jmax (textWidth, -10) + 12);
        return;
    }

    const auto endX = (float) owner->durationToWidth (endTime.get());
    x = juce::jmin (x, endX);
    width = endX - x;
}

juce::Colour GenericMarker::getFillColour() const
{
    const auto colour = markerColor.get();

    switch (drawState)
    {
        // Opacity 0..1 becomes an alpha of 0..255, clamped; for example, 0.5 gives 128.
        case normal: return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (opacity * 255.0f)));
        case beingMoved: return colour.withAlpha ((juce::uint8) 0x4c);
        // Each channel is scaled down with the same fixed alpha as beingMoved; for example, red
        // 140 becomes 100. moveRefused falls to the default case and draws no fill.
        case reorderSource:
        {
            const auto darker = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
            return juce::Colour (darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), (juce::uint8) 0x4c);
        }
        default: return juce::Colours::transparentBlack;
    }
}

juce::Colour GenericMarker::getTextColourFor (juce::Colour fill)
{
    // The fill is laid over white so that a translucent fill is judged as it appears. Pure yellow
    // gives a brightness of √0.932 ≈ 0.97, which picks black; pure blue gives √0.068 ≈ 0.26, which
    // picks white.
    const auto c = juce::Colours::white.overlaidWith (fill);
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

std::optional<float> GenericMarker::getTextLeft (int laneWidth, float visibleLeft) const
{
    // Markers 4 pixels wide or narrower get no label.
    if (width <= 4.0f)
        return std::nullopt;

    const auto innerLeft = x + 1.0f;
    const auto innerWidth = juce::jmax (0.0f, width - 2.0f);
    const auto available = innerWidth - 2.0f;

    // For example, with x 100, width 60 and textWidth 20: innerLeft is 101 and available is 56.
    // Centred gives 119, right gives 137 and left gives 103.
    auto left = textJustification == 2 ? innerLeft + available - (float) textWidth
              : textJustification == 1 ? innerLeft + (available - (float) textWidth) / 2.0f
                                       : x + 3.0f;
    // Text wider than the space would otherwise start left of the body.
    left = juce::jmax (left, innerLeft);

    if (keepTextInView)
    {
        // The label is pushed right to stay just inside the visible left edge. If less than 6
        // pixels of the inner area remain, the label is dropped. If it then runs past the lane's
        // visible right edge, it moves left, but never before x + 2.
        left = juce::jmax (left, visibleLeft + 1.0f);

        if (left > innerLeft + innerWidth - 6.0f)
            return std::nullopt;

        const auto laneRight = visibleLeft + (float) laneWidth - 1.0f;

        if (left + (float) textWidth >= laneRight)
            left = juce::jmax (laneRight - (float) textWidth, x + 2.0f);
    }

    return left;
}

void GenericMarker::draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft)
{
    if (! visible)
        return;

    const auto fill = getFillColour();
    drawBody (g, fill, colourId);
    drawLabel (g, fill, laneWidth, visibleLeft);
}

void GenericMarker::drawBody (juce::Graphics& g, juce::Colour fill, int colourId)
{
    // The box is one pixel wider than width. A negative width gives an empty box rather than a
    // flipped one.
    const juce::Rectangle<float> body (x, y, juce::jmax (0.0f, width + 1.0f), height);
    g.setColour (fill);

    if (rounded)
        g.fillRoundedRectangle (body, 8.0f);
    else
        g.fillRect (body);

    // The outline colour id is colourId + 3 when selected and + 2 otherwise. Black is used when
    // there is no owner or its look and feel has not set that id.
    const auto outlineId = colourId + (selected ? 3 : 2);
    const auto* lnf = owner != nullptr ? &owner->getTrackLookAndFeel() : nullptr;
    g.setColour (lnf != nullptr && lnf->isColourSpecified (outlineId) ? lnf->findColour (outlineId) : juce::Colours::black);

    if (rounded)
    {
        g.drawRoundedRectangle (body, 8.0f, outlineThickness);
    }
    else
    {
        // A square, unselected marker gets a thin outline plus a one-pixel black line at its
        // truncated left x, marking its start.
        g.drawRect (body, selected ? 2.0f * outlineThickness : 0.5f);

        if (! selected && height > 0.0f)
        {
            g.setColour (juce::Colours::black);
            g.fillRect ((float) (int) x, y, 1.0f, height);
        }
    }
}

void GenericMarker::drawLabel (juce::Graphics& g, juce::Colour fill, int laneWidth, float visibleLeft)
{
    const auto left = getTextLeft (laneWidth, visibleLeft);

    if (! left.has_value())
        return;

    // The right limit is x + width − 3, the same edge that getTextLeft uses for right-justified
    // text. The box is also inset one pixel at the top and bottom.
    const auto innerRight = x + 1.0f + juce::jmax (0.0f, width - 2.0f) - 2.0f;
    const juce::Rectangle<float> box (*left, y + 1.0f, juce::jmax (0.0f, innerRight - *left), juce::jmax (0.0f, height - 2.0f));
    g.setColour (getTextColourFor (fill));

    // Without an owner, the label uses whatever font the Graphics context already holds.
    if (owner != nullptr)
        g.setFont (owner->getMarkerFont ((int) getFontHeight()));

    // Horizontal placement is already decided by left, so the text is always drawn left-justified
    // within the box.
    drawText (g, getText(), box, juce::Justification::centredLeft);
}

void GenericMarker::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Justification justification)
{
    // drawFittedText allows up to 3 lines and squeezes the text horizontally down to
    // horizontalSqueeze before it truncates.
    g.drawFittedText (text, area.getSmallestIntegerContainer(), justification, 3, horizontalSqueeze);
}
