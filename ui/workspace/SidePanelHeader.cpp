/*
 * Builds the sliding panel's header: the title label, plus a pin button and a dismiss button whose
 * icons come from inline SVG drawn in the theme's primary control colour, laid out from the right.
 * The icons are made again whenever the look and feel changes.
 */
#include "ui/workspace/SidePanelHeader.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/SlidingSidePanel.h"

namespace
{
// Both icons are drawn in white on 48 x 48; white is replaced by the theme's colour.
const char* const pinSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<path fill="#FFFFFF" d="M17 6h14v4h-2v12l6 6v4H26v12l-2 2-2-2V32H13v-4l6-6V10h-2z"/></svg>)";

const char* const crossSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<path fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" d="M12 12L36 36M36 12L12 36"/></svg>)";

std::unique_ptr<juce::Drawable> icon (const char* svg, juce::Colour colour)
{
    auto xml = juce::XmlDocument::parse (svg);
    // A parse or conversion failure gives null, and the colour is replaced only on a real
    // drawable.
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::white, colour);
    return drawable;
}
} // namespace

SidePanelHeader::SidePanelHeader (SlidingSidePanel& ownerPanel) : owner (ownerPanel)
{
    setName ("SidePanelHeader");
    setOpaque (true);
    // Called here so the buttons have icons before the first paint.
    lookAndFeelChanged();

    label.setText (owner.getTitle(), juce::dontSendNotification);
    addAndMakeVisible (label);
    addAndMakeVisible (pinButton);
    addAndMakeVisible (dismissIconButton);
}

SidePanelHeader::~SidePanelHeader() = default;

void SidePanelHeader::lookAndFeelChanged()
{
    const auto colour = findColour (AppLookAndFeel::controlPrimaryColourId);
    const auto pin = icon (pinSvg, colour);
    const auto cross = icon (crossSvg, colour);
    // DrawableButton keeps its own copies, so the temporary drawables may go out of scope.
    pinButton.setImages (pin.get());
    dismissIconButton.setImages (cross.get());
}

void SidePanelHeader::paint (juce::Graphics& g)
{
    // The owner's background colour is used so the header matches the panel.
    g.fillAll (owner.findColour (juce::SidePanel::backgroundColour));
}

void SidePanelHeader::resized()
{
    const auto h = getHeight();
    const auto titleHeight = owner.titleBarHeight;
    // For 300 x 30 with a 30-pixel title bar, r is 290, dismiss lands at (264, 4, 22, 22), pin at
    // (232, 2, 26, 26) and the label at x 10, 210 wide. jmin and jmax keep every width at zero or
    // above when the header is narrow.
    auto r = getWidth() - juce::jmin (10, getWidth());

    auto slot = juce::jmin (r, titleHeight);
    dismissIconButton.setBounds (r - slot + 4, 4, juce::jmax (slot - 8, 0), juce::jmax (h - 8, 0));
    r -= slot;

    slot = juce::jmin (r, titleHeight);
    pinButton.setBounds (r - slot + 2, 2, juce::jmax (slot - 4, 0), juce::jmax (h - 4, 0));
    r -= slot;

    r = juce::jmax (0, r - 10);
    const auto margin = juce::jmin (10, r);
    label.setBounds (margin, 0, r - margin, h);
}
