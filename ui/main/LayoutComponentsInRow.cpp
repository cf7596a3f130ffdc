/*
 * Takes the scaled widths of the visible components and picks a gap and start that centre the row
 * when it fits. It then places the components left to right, capping the total at 10000.
 */
#include "ui/main/LayoutComponentsInRow.h"

#include <cmath>

namespace
{
// Nearest integer, halves to the even one.
int toInt (double v) { return (int) std::nearbyint (v); }
} // namespace

void layoutComponentsInRow (int width, int height, const std::vector<juce::Component*>& components,
                            const std::vector<int>& preferredWidths, int maxGap, float scale)
{
    const auto count = juce::jmin (components.size(), preferredWidths.size());
    std::vector<int> scaled (count, 0);
    int sum = 0;
    int visibleCount = 0;

    for (size_t i = 0; i < count; ++i)
    {
        if (components[i] == nullptr || ! components[i]->isVisible())
            continue;

        scaled[i] = (int) ((float) preferredWidths[i] * scale);
        sum += scaled[i];
        ++visibleCount;
    }

    const auto gaps = visibleCount - 1;
    const auto free = width - sum;
    double gap = 5.0;
    int startX = 0;

    if (free > 5 * gaps)
    {
        // Example: width 400, three visible widths of 100, scale 1 and maxGap 20 give free 100,
        // gap 20 and start 30, so the components sit at 30, 150 and 270. A single visible
        // component gets maxGap and is centred.
        gap = gaps > 0 ? juce::jmax (5.0, juce::jmin ((double) free / gaps, (double) maxGap)) : (double) maxGap;
        startX = toInt ((free - gap * juce::jmax (gaps, 0)) / (2.0 * scale));
    }

    int x = startX;
    int room = 10000;

    for (size_t i = 0; i < count; ++i)
    {
        if (components[i] == nullptr || ! components[i]->isVisible())
            continue;

        // Widths and gaps are divided back by scale, so bounds are set in unscaled units while the
        // fit test used scaled ones.
        const auto w = juce::jmin (toInt (scaled[i] / (double) scale), room);
        components[i]->setBounds (x, 0, w, height);
        x += w;
        room -= w;
        const auto step = juce::jmin (toInt (gap / scale), room);
        x += step;
        room -= step;
    }
}
