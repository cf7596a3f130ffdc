/*
 * Draws one section box with its label and, when allowed and there is room, a bar-count badge in
 * front of the label. placeBadge works out from the box geometry and the visible left edge whether
 * there is a badge, a label only, or nothing at all. draw then paints the body and the badge, and
 * starts the label past the badge.
 */
#include "ui/tracks/SectionMarker.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/ChordMarkerTrack.h"
#include "ui/tracks/MarkerTrack.h"

#include <cmath>

SectionMarker::SectionMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : GenericMarker (markerTree, ownerLane)
{
    rounded = false;
}

bool SectionMarker::showsNumBars()
{
    auto* app = TheApp::getApp();
    // With no app or no settings object, the badge is shown.
    if (app == nullptr || app->m_settings == nullptr)
        return true;
    return (bool) app->m_settings->m_appSettings.getProperty ("ShowNumBarsInSection", true);
}

SectionMarker::BadgePlace SectionMarker::placeBadge (int laneWidth, float visibleLeft, bool showNumBars) const
{
    const int numBars = state[IDs::numBars];

    // In these cases there is no badge, but the label is still drawn: badges are off, the box is
    // under 30 px high, there is no bar count, or the label text already fills the box.
    if (! showNumBars || height < 30.0f || numBars <= 0 || (float) textWidth >= width)
        return {};

    const auto inner = juce::jmax (width - 4.0f, 0.0f);
    const auto left = juce::jmax (visibleLeft + 1.0f, x + 4.0f);
    // The visible start lies past the box's inner right edge, so neither the badge nor the label
    // fits.
    if (left > x + inner - 2.0f)
        return { false, std::nullopt };

    const auto right = visibleLeft + (float) laneWidth - 1.0f;
    // The badge follows the visible left edge unless the text would cross the lane's visible right
    // edge; then it is pulled left, but never left of x + 3. Example: x 0, width 200, visible left
    // 50, text 40, lane 600 gives left 51, bx 51, bw 147.
    const auto bx = left + (float) textWidth < right ? left : juce::jmax (right - (float) textWidth, x + 3.0f);
    const auto bw = juce::jmax (0.0f, x + 2.0f + inner - bx);

    // A badge no wider than half the text plus 10 px is dropped, and the label is drawn alone.
    if (bw <= (float) (textWidth / 2 + 10))
        return {};

    return { true, juce::Rectangle<float> (bx, y + 2.0f, bw, juce::jmax (height - 4.0f, 0.0f)) };
}

void SectionMarker::draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft)
{
    if (! visible)
        return;

    const auto fill = getFillColour();
    drawBody (g, fill, colourId);

    const auto place = placeBadge (laneWidth, visibleLeft, showsNumBars());
    if (! place.drawLabel)
        return;

    if (place.badge.has_value())
    {
        const auto savedFont = g.getCurrentFont();
        g.setFont (setMarkerTrackFont (juce::roundToInt (fontScale * ChordMarkerTrack::getLaneScaleFactor() * 19.2f)));
        g.setColour (getTextColourFor (fill));
        const auto& b = *place.badge;
        const auto box = juce::Rectangle<int>::leftTopRightBottom ((int) std::lround (b.getX()), (int) std::lround (b.getY()),
                                                                   (int) std::lround (b.getRight()), (int) std::lround (b.getBottom()));
        g.drawFittedText (juce::String ((int) state[IDs::numBars]), box, juce::Justification::topLeft, 3, 0.2f);
        g.setFont (savedFont);
        // The label now starts labelOffsetAfterBadge past the badge's left edge rather than at the
        // visible edge.
        visibleLeft = b.getX() + labelOffsetAfterBadge;
    }

    drawLabel (g, fill, laneWidth, visibleLeft);
}
