#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A button that draws an SVG image, drawn white by convention and recoloured for the normal,
    toggled-on and disabled states; images shrink to fit but are never enlarged. Message thread only. */
class SvgButton : public juce::Button
{
public:
    /** A transparent toggled-on colour means the button has no toggled-on image. */
    SvgButton (std::unique_ptr<juce::Drawable> image, juce::Colour normalColour, juce::Colour toggledOnColour,
               const juce::String& tooltip, juce::Colour background);
    ~SvgButton() override;

    /** A button of SVG data in the look-and-feel's text-button colours, inset 2; null when the data
        is no drawable. */
    static std::unique_ptr<SvgButton> createFromSvg (const void* svgData, size_t numBytes);

    void setInset (int pixels) noexcept { m_inset = pixels; }
    int getInset() const noexcept { return m_inset; }

    /** Where an image with these bounds is drawn in the area: shrunk to fit, never enlarged, centred. */
    static juce::AffineTransform getImageTransform (juce::Rectangle<float> area, juce::Rectangle<float> imageBounds);

    /** The grey of the disabled image. */
    static constexpr juce::uint32 disabledColour = 0xff808080;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    struct Image
    {
        std::unique_ptr<juce::Drawable> drawable;
        juce::Colour colour;
    };

    const Image& getImageForState() const;

    juce::Colour m_background;
    int m_inset = 0;
    Image m_normal;
    std::unique_ptr<Image> m_toggledOn;
    std::unique_ptr<Image> m_disabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
