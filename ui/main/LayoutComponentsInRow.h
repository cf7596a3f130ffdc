#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Places the visible components side by side in a row of the given height, centred in the width
    with gaps of at least 5 and at most maxGap pixels; when they do not fit, from the left with gaps
    of 5. Widths are preferred x scale; invisible components take no room. */
void layoutComponentsInRow (int width, int height, const std::vector<juce::Component*>& components,
                            const std::vector<int>& preferredWidths, int maxGap, float scale);
