#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The application's colour chooser. A bit set of flags picks which parts show: a preview with
    the hexadecimal value, a saturation/brightness square with a hue strip, channel sliders, a
    swatch grid and a "Custom Color..." button. Subclasses supply the swatches. Broadcasts a change
    message whenever the user changes the colour. Message thread only.
*/
class ColorPicker : public juce::Component,
                    public juce::ChangeBroadcaster
{
public:
    enum Flags
    {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        editableColour = 4,
        showSliders = 8,
        showColourspace = 16,
        showSwatches = 32,
        pickSwatchOnClick = 64,
        showCustomColourButton = 128
    };

    /** The flags "Custom Color..." switches to: preview, sliders, square and swatches. */
    static constexpr int fullPickerFlags = 58;

    explicit ColorPicker (int flags);
    ~ColorPicker() override;

    /** Shows and hides parts to match the flags; parts are made on first use, later only hidden. */
    void ShowComponents (int newFlags);
    int getFlags() const noexcept { return flags; }
    int getEdgeGap() const noexcept { return edgeGap; }

    /** Takes the colour (made opaque unless alpha is shown) and posts a change message when it differs. */
    void setCurrentColour (juce::Colour c);
    juce::Colour getCurrentColour() const noexcept { return colour; }

    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour (int index) const;
    virtual void setSwatchColour (int index, const juce::Colour& newColour);
    virtual juce::String getSwatchTooltip (int index) const;

    /** Called when a swatch is picked by a single click (pickSwatchOnClick) or a double click. */
    std::function<void (ColorPicker&)> onSwatchChosen;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Hue, saturation and brightness of the colour's red, green and blue. */
    static void colourToHsv (juce::Colour c, float& h, float& s, float& v);

    /** Black or white, whichever reads on the colour laid over white. */
    static juce::Colour contrastingTextColour (juce::Colour c);

    // For tests and the editors.
    juce::Slider* getSlider (int index) const { return sliders[index]; }
    juce::Component* getColourSpace() const;
    juce::Component* getHueSelector() const;
    juce::Component* getPreview() const;
    juce::String getPreviewText() const;
    int getNumSwatchButtons() const { return swatchComponents.size(); }
    juce::Button* getSwatchButton (int index) const;
    juce::TextButton& getCustomColourButton() { return customColourButton; }

    /** Deletes the swatch buttons; the next layout rebuilds them. */
    void clearSwatches();

    class ColorSpaceView;
    class HuePickerComp;
    class ColorPreviewComp;
    class SwatchComponent;

private:
    friend class ColorSpaceView;
    friend class HuePickerComp;
    friend class SwatchComponent;

    void update (juce::NotificationType);
    void changeColour();
    void takeSwatch (int index);
    void sliderChanged();
    bool showsAlpha() const noexcept { return (flags & showAlphaChannel) != 0; }

    juce::Colour colour { 0xFFFFFFFF };
    float h = 0.0f, s = 0.0f, v = 0.0f;
    int flags = 0;
    const int edgeGap = 4;
    juce::OwnedArray<juce::Slider> sliders;
    std::unique_ptr<ColorSpaceView> colourSpace;
    std::unique_ptr<HuePickerComp> hueSelector;
    std::unique_ptr<ColorPreviewComp> previewComponent;
    juce::OwnedArray<SwatchComponent> swatchComponents;
    juce::TextButton customColourButton { "Custom Color..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPicker)
};
