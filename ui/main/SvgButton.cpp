/*
 * Builds a button from one white SVG drawable plus recoloured copies. A toggled-on copy exists
 * only for a non-transparent toggled-on colour, a grey disabled copy always exists, and the
 * original serves as the normal image. paintButton draws the look-and-feel background, picks the
 * image for the current state and fits it into the inset bounds through getImageTransform.
 */
#include "ui/main/SvgButton.h"

namespace
{
// Works on a copy so the source stays white and later copies still find white to replace; only
// white parts take the new colour.
std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& image, juce::Colour colour)
{
    auto copy = image.createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    return copy;
}
} // namespace

SvgButton::SvgButton (std::unique_ptr<juce::Drawable> image, juce::Colour normalColour, juce::Colour toggledOnColour,
                      const juce::String& tooltip, juce::Colour background)
    : juce::Button ("Text"), m_background (background)
{
    // The copies below dereference image before it is moved into m_normal.
    jassert (image != nullptr);

    // The state images are recoloured from the white original.
    if (! toggledOnColour.isTransparent())
        m_toggledOn.reset (new Image { recoloured (*image, toggledOnColour), toggledOnColour });

    const juce::Colour grey (disabledColour);
    // Always built, so getImageForState may dereference m_disabled without a check.
    m_disabled.reset (new Image { recoloured (*image, grey), grey });

    // Moved only after both copies are taken, since the move leaves image null.
    m_normal.drawable = std::move (image);
    m_normal.colour = juce::Colours::white;
    // Transparent or white leaves the drawable as drawn; m_normal.colour is what paint sets on the
    // Graphics.
    if (! normalColour.isTransparent() && normalColour != juce::Colours::white)
    {
        m_normal.drawable->replaceColour (juce::Colours::white, normalColour);
        m_normal.colour = normalColour;
    }

    setTooltip (tooltip);
}

SvgButton::~SvgButton() = default;

std::unique_ptr<SvgButton> SvgButton::createFromSvg (const void* svgData, size_t numBytes)
{
    auto drawable = juce::Drawable::createFromImageData (svgData, numBytes);
    if (drawable == nullptr)
        return nullptr;

    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto text = lookAndFeel.findColour (juce::TextButton::textColourOffId);
    // Normal and toggled-on share the text colour, so toggling changes no colour.
    auto button = std::make_unique<SvgButton> (std::move (drawable), text, text, juce::String(),
                                               lookAndFeel.findColour (juce::TextButton::buttonColourId));
    button->setName ("svg");
    button->setInset (2);
    return button;
}

juce::AffineTransform SvgButton::getImageTransform (juce::Rectangle<float> area, juce::Rectangle<float> imageBounds)
{
    if (imageBounds.getWidth() <= 0 || imageBounds.getHeight() <= 0)
        return {};

    // Example: area 20 x 20 and bounds 40 x 10 give scale min (0.5, 2, 1) = 0.5, so a 20 x 5 image
    // centred in the area; bounds 10 x 10 keep scale 1.
    const auto scale = juce::jmin (area.getWidth() / imageBounds.getWidth(), area.getHeight() / imageBounds.getHeight(), 1.0f);
    return juce::AffineTransform::translation (-imageBounds.getCentreX(), -imageBounds.getCentreY())
        .scaled (scale)
        .translated (area.getCentreX(), area.getCentreY());
}

const SvgButton::Image& SvgButton::getImageForState() const
{
    if (! isEnabled())
        return *m_disabled;

    if (m_toggledOn != nullptr && getToggleState())
        return *m_toggledOn;

    return m_normal;
}

void SvgButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // isEnabled is false as well when a parent is disabled.
    const bool live = isEnabled();
    getLookAndFeel().drawButtonBackground (g, *this, m_background, highlighted && live, down && live);

    const auto area = getLocalBounds().reduced (m_inset).toFloat();
    const auto& image = getImageForState();
    g.setColour (image.colour);
    image.drawable->draw (g, 1.0f, getImageTransform (area, image.drawable->getDrawableBounds()));
}
