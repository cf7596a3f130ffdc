/*
 * Draws one lyric line. A line with words goes through the generic marker drawing at a font size
 * taken from the marker's height. A gap line draws only its box outline, so it shows no text.
 */
#include "ui/tracks/LyricMarker.h"

#include "ui/tracks/MarkerTrack.h"

LyricMarker::LyricMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : GenericMarker (markerTree, ownerLane)
{
    // The header's left-aligned, square-cornered box; the text is also not kept in view.
    textJustification = 0;
    rounded = false;
    keepTextInView = false;
}

LyricMarker::~LyricMarker() = default;

float LyricMarker::getFontHeight() const
{
    const auto scaled = height * fontScale;
    // Worked values: height 20 at fontScale 1 gives 16; height 200 is capped at 100 and gives 80;
    // any scaled height under 10 jumps to a flat 8.
    return scaled < 10.0f ? 8.0f : juce::jmin (scaled, 100.0f) * 0.8f;
}

void LyricMarker::draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft)
{
    if (! visible)
        return;

    // Only the exact gap text skips the generic drawing; any other text, empty included, is drawn
    // normally.
    if (getText() != gapText)
    {
        g.setFont (g.getCurrentFont().withHeight (getFontHeight()));
        GenericMarker::draw (g, laneWidth, colourId, visibleLeft);
        return;
    }

    // The outline colour ID is the lane's colour ID plus 3 when selected, plus 2 otherwise. It
    // falls back to black when there is no lane or its look-and-feel does not specify that ID.
    const auto outlineId = colourId + (selected ? 3 : 2);
    const auto* lnf = owner != nullptr ? &owner->getTrackLookAndFeel() : nullptr;
    g.setColour (lnf != nullptr && lnf->isColourSpecified (outlineId) ? lnf->findColour (outlineId) : juce::Colours::black);
    // A selected gap box gets a double-thick outline; the cast truncates any fraction.
    g.drawRect (getBounds().toNearestInt(), (int) (selected ? 2.0f * outlineThickness : outlineThickness));
}

void LyricMarker::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                            juce::Justification justification)
{
    // The lane's marker font follows the lane's height; a lyric line keeps its own size.
    g.setFont (g.getCurrentFont().withHeight (getFontHeight()));
    // The text wraps to at most 3 lines and may be squeezed to half its width before being
    // truncated.
    g.drawFittedText (text, area.toNearestIntEdges(), justification, 3, 0.5f);
}
