#pragma once

#include "ui/main/SvgButton.h"

/** The small green power button in the top-right corner of the practice panels: a 16 x 16 toggle
    placed 4 px in from the parent's top and right edges and shown there. The caller owns it; the
    panel decides what its state switches. */
std::unique_ptr<SvgButton> makeSvgIconButton (const juce::String& tooltip, juce::Component& parent);
