/*
 * Makes the power-symbol toggle: normal image dark green, toggled-on lime green, transparent
 * background, placed at the parent's top-right and shown, with ownership returned to the caller.
 */
#include "ui/main/SvgIconButton.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
// Drawn in white, which the button recolours.
constexpr const char* powerSymbolSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">
<path d="M15 11.5 A16 16 0 1 0 33 11.5" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>
<path d="M24 5 L24 24" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>
</svg>)";

constexpr int buttonSize = 16;
constexpr int margin = 4;
} // namespace

std::unique_ptr<SvgButton> makeSvgIconButton (const juce::String& tooltip, juce::Component& parent)
{
    const juce::Colour limeGreen (0xff32cd32);
    // Each channel is divided by 1.7 and truncated: 0x32 gives 29 and 0xcd gives 120.
    const auto scale = [] (juce::uint8 c) { return (juce::uint8) ((float) c / 1.7f); };
    const juce::Colour darkGreen (scale (limeGreen.getRed()), scale (limeGreen.getGreen()), scale (limeGreen.getBlue()));

    auto button = std::make_unique<SvgButton> (juce::Drawable::createFromSVG (*juce::parseXML (powerSymbolSvg)), darkGreen,
                                               limeGreen, tooltip, juce::Colours::transparentBlack);
    button->setColour (AppLookAndFeel::controlPrimaryColourId, limeGreen);
    button->setClickingTogglesState (true);
    button->setWantsKeyboardFocus (false);
    // Uses the parent's width now, so the parent must already be sized: a parent 300 px wide puts
    // the button at x 280, y 4.
    button->setBounds (parent.getWidth() - buttonSize - margin, margin, buttonSize, buttonSize);
    parent.addAndMakeVisible (*button);
    return button;
}
