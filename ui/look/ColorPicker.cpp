/*
 * Implements the colour chooser. The picker keeps the current colour both as ARGB and as hue,
 * saturation and brightness, and each child part reads those fields through its reference to the
 * picker. A user edit in the square, hue strip, sliders, typed hex text or a swatch writes the
 * picker's fields and calls update. Update pushes the colour to every other existing part and then
 * broadcasts a change message. ShowComponents creates parts lazily as flags enable them, and
 * resized lays the visible ones out in bands from top to bottom; the swatch grid stays empty
 * unless a subclass reports swatches.
 */
#include "ui/look/ColorPicker.h"

namespace
{
/** A channel slider: 0...255, its value shown as two upper-case hex digits. */
class ColourComponentSlider : public juce::Slider
{
public:
    explicit ColourComponentSlider (const juce::String& name)
        : juce::Slider (name)
    {
        // Whole steps keep the slider value equal to a colour byte, so the hex text and the
        // channel agree.
        setRange (0.0, 255.0, 1.0);
    }

    juce::String getTextFromValue (double value) override
    {
        // Two upper-case hex digits, e.g. 10 shows as "0A" and 171 as "AB".
        return juce::String::toHexString ((int) value).toUpperCase().paddedLeft ('0', 2);
    }

    double getValueFromText (const juce::String& text) override
    {
        // Typed text is read as hex, so "ff" gives 255; the slider's range then limits the value
        // to 0...255.
        return (double) text.getHexValue32();
    }
};

void fillCheckerboard (juce::Graphics& g, juce::Rectangle<int> area, int check, juce::Colour over)
{
    // Both check colours get the colour laid over them, so a translucent colour lets the checks
    // show through while an opaque one hides them.
    g.fillCheckerBoard (area.toFloat(), (float) check, (float) check,
                        juce::Colour (0xFFDDDDDD).overlaidWith (over), juce::Colours::white.overlaidWith (over));
}
} // namespace

//==============================================================================
class ColorPicker::ColorSpaceView : public juce::Component
{
public:
    explicit ColorSpaceView (ColorPicker& p) : picker (p)
    {
        addAndMakeVisible (marker);
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }

    void paint (juce::Graphics& g) override
    {
        // The image is rebuilt only after updateIfNeeded or resized clears it. It is rendered at
        // half the component's size and stretched over the area inside the edge, with saturation
        // rising left to right and brightness falling top to bottom for the current hue.
        if (image.isNull())
        {
            const auto w = juce::jmax (1, getWidth() / 2), hh = juce::jmax (1, getHeight() / 2);
            image = juce::Image (juce::Image::RGB, w, hh, false);
            for (int y = 0; y < hh; ++y)
            {
                const auto val = 1.0f - (float) y / (float) hh;
                for (int x = 0; x < w; ++x)
                    image.setPixelAt (x, y, juce::Colour (picker.h, (float) x / (float) w, val, (juce::uint8) 255));
            }
        }

        g.setOpacity (1.0f);
        g.drawImage (image, getLocalBounds().reduced (edge).toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // A click jumps straight to the clicked point, exactly as a drag would.
    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // Positions are measured inside the edge and clamped, e.g. a 114-pixel-wide view has a
        // 100-pixel inner width, so a click at x 57 gives saturation 0.5.
        const auto sat = juce::jlimit (0.0f, 1.0f, (float) (e.x - edge) / (float) (getWidth() - edge * 2));
        const auto val = juce::jlimit (0.0f, 1.0f, 1.0f - (float) (e.y - edge) / (float) (getHeight() - edge * 2));

        // Unchanged values return early, so no redundant change message is sent.
        if (sat == picker.s && val == picker.v)
            return;

        // h, s and v are written directly instead of being derived from the colour, so dragging to
        // zero saturation or brightness keeps the chosen hue that colourToHsv would reset to 0.
        // The alpha is carried over.
        picker.s = sat;
        picker.v = val;
        picker.colour = juce::Colour (picker.h, picker.s, picker.v, picker.colour.getAlpha());
        picker.update (juce::sendNotification);
    }

    void updateIfNeeded()
    {
        // Only a hue change invalidates the image; the marker is moved on every call because
        // saturation or brightness may have changed.
        if (lastHue != picker.h)
        {
            lastHue = picker.h;
            image = {};
            repaint();
        }
        updateMarker();
    }

    void resized() override
    {
        // A new size needs a new image at the new resolution.
        image = {};
        updateMarker();
    }

private:
    struct ColourSpaceMarker : juce::Component
    {
        // The marker ignores the mouse, so clicks on it reach the view underneath.
        ColourSpaceMarker() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            // A dark ring and a light ring keep the marker visible on any colour.
            g.setColour (juce::Colour (0xFF1A1A1A));
            g.drawEllipse (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 1.0f);
            g.setColour (juce::Colour (0xFFE6E6E6));
            g.drawEllipse (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f, 1.0f);
        }
    };

    void updateMarker()
    {
        // The marker is 14 pixels and centred on the saturation/brightness point, e.g. s 0.5 in a
        // 100-pixel inner width puts its left at 7 + 50 - 7 = 50.
        const auto markerSize = juce::jmax (14, edge * 2);
        const auto iw = juce::jmax (0, getWidth() - edge * 2), ih = juce::jmax (0, getHeight() - edge * 2);
        marker.setBounds (edge + (int) (picker.s * (float) iw) - markerSize / 2,
                          edge + (int) ((1.0f - picker.v) * (float) ih) - markerSize / 2, markerSize, markerSize);
    }

    ColorPicker& picker;
    float lastHue = 0.0f;
    const int edge = 7;
    juce::Image image;
    ColourSpaceMarker marker;
};

//==============================================================================
class ColorPicker::HuePickerComp : public juce::Component
{
public:
    explicit HuePickerComp (ColorPicker& p) : picker (p) { addAndMakeVisible (marker); }

    void paint (juce::Graphics& g) override
    {
        // A vertical gradient with a stop every 0.02 of hue at full saturation and brightness puts
        // hue 0 at the top and 1 at the bottom, matching mouseDrag.
        juce::ColourGradient gradient;
        gradient.isRadial = false;
        gradient.point1 = { 0.0f, (float) edge };
        gradient.point2 = { 0.0f, (float) getHeight() };
        for (float p = 0.0f; p <= 1.0f; p += 0.02f)
            gradient.addColour (p, juce::Colour (p, 1.0f, 1.0f, 1.0f));

        g.setGradientFill (gradient);
        g.fillRect (getLocalBounds().reduced (edge));
    }

    void resized() override
    {
        // Update calls this on each colour change, so the marker follows the hue. The marker spans
        // the whole width and is centred vertically on the hue's position within the inner height.
        const auto markerSize = juce::jmax (14, edge * 2);
        const auto iw = juce::jmax (0, getWidth() - edge * 2), ih = juce::jmax (0, getHeight() - edge * 2);
        marker.setBounds (edge + (int) (0.5f * (float) iw) - getWidth() / 2,
                          edge + (int) (picker.h * (float) ih) - markerSize / 2, getWidth(), markerSize);
    }

    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // Hue is the clamped vertical position within the inner height; saturation, brightness and
        // alpha stay as they are.
        const auto hue = juce::jlimit (0.0f, 1.0f, (float) (e.y - edge) / (float) (getHeight() - edge * 2));
        if (hue == picker.h)
            return;

        picker.h = hue;
        picker.colour = juce::Colour (picker.h, picker.s, picker.v, picker.colour.getAlpha());
        picker.update (juce::sendNotification);
    }

private:
    struct HueSelectorMarker : juce::Component
    {
        HueSelectorMarker() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            const auto w = (float) getWidth(), hh = (float) getHeight();
            juce::Path p;
            // Two triangles point inward from the left and right edges, leaving the middle of the
            // strip visible.
            p.addTriangle (1.0f, 1.0f, w * 0.3f, hh * 0.5f, 1.0f, hh - 1.0f);
            p.addTriangle (w - 1.0f, 1.0f, w * 0.7f, hh * 0.5f, w - 1.0f, hh - 1.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xBF));
            g.fillPath (p);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xBF));
            g.strokePath (p, juce::PathStrokeType (1.2f));
        }
    };

    ColorPicker& picker;
    const int edge = 7;
    HueSelectorMarker marker;
};

//==============================================================================
class ColorPicker::ColorPreviewComp : public juce::Component
{
public:
    ColorPreviewComp (ColorPicker& p, bool editable) : picker (p)
    {
        colourLabel.setFont (font);
        colourLabel.setJustificationType (juce::Justification::centred);
        colourLabel.setEditable (editable);
        colourLabel.onTextChange = [this]
        {
            // The text is parsed as hex, with non-hex characters skipped, so a leading '#' is
            // harmless. With alpha hidden and six digits or fewer the parsed value has no alpha
            // byte, so it is made opaque, e.g. "3366CC" becomes 0xFF3366CC.
            auto typed = juce::Colour ((juce::uint32) colourLabel.getText().trim().getHexValue32());
            if (! picker.showsAlpha() && colourLabel.getText().trim().removeCharacters ("#").length() <= 6)
                typed = typed.withAlpha ((juce::uint8) 0xFF);
            picker.setCurrentColour (typed);
        };
        addAndMakeVisible (colourLabel);
    }

    void updateIfNeeded()
    {
        // Without alpha the preview shows the opaque colour. Comparing it with the cached colour
        // skips relabelling and relayout when nothing visible changed.
        const auto shown = picker.showsAlpha() ? picker.colour : picker.colour.withAlpha ((juce::uint8) 0xFF);
        if (shown == currentColour)
            return;

        currentColour = shown;
        const auto text = ColorPicker::contrastingTextColour (shown);
        colourLabel.setColour (juce::Label::textColourId, text);
        colourLabel.setColour (juce::Label::textWhenEditingColourId, text);
        // With alpha the label shows eight ARGB digits; without it shows six RGB digits, e.g.
        // 0xFF3366CC shows as "3366CC".
        colourLabel.setText (picker.showsAlpha() ? juce::String::toHexString ((int) shown.getARGB()).toUpperCase().paddedLeft ('0', 8)
                                                 : juce::String::toHexString ((int) (shown.getARGB() & 0xFFFFFF)).toUpperCase().paddedLeft ('0', 6),
                             juce::dontSendNotification);
        // The measured text width lets resized fit the label box to the text plus 10 pixels of
        // padding.
        labelWidth = (int) std::ceil (font.getStringWidthFloat (colourLabel.getText()));
        resized();
        repaint();
    }

    void paint (juce::Graphics& g) override { fillCheckerboard (g, getLocalBounds(), 10, currentColour); }

    void resized() override
    {
        colourLabel.centreWithSize (labelWidth + 10, (int) font.getHeight() + 10);
    }

    juce::String getText() const { return colourLabel.getText(); }

private:
    ColorPicker& picker;
    juce::Colour currentColour { 0x00000000 };
    juce::Font font { 14.0f, juce::Font::bold };
    int labelWidth = 0;
    juce::Label colourLabel;
};

//==============================================================================
class ColorPicker::SwatchComponent : public juce::Button
{
public:
    // A swatch button holds only its index and reads its colour from the picker on each paint, so
    // edits to the swatch list show on the next repaint.
    SwatchComponent (ColorPicker& p, int i) : juce::Button ("cp"), picker (p), index (i) {}

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        fillCheckerboard (g, getLocalBounds(), 6, picker.getSwatchColour (index));
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // With pickSwatchOnClick any click picks the swatch and reports it through onSwatchChosen,
        // and no context menu is offered.
        if ((picker.flags & pickSwatchOnClick) != 0)
        {
            picker.takeSwatch (index);
            if (picker.onSwatchChosen)
                picker.onSwatchChosen (picker);
            return;
        }

        // A plain click only makes the swatch current; onSwatchChosen is not called.
        if (! e.mods.isPopupMenu())
        {
            picker.takeSwatch (index);
            return;
        }

        juce::PopupMenu menu;
        menu.addItem (1, TRANS ("Use this swatch as the current colour"));
        menu.addSeparator();
        menu.addItem (2, TRANS ("Set this swatch to the current colour"));
        // The menu runs asynchronously. The SafePointer lets the callback do nothing if the swatch
        // was deleted meanwhile, as happens when resized rebuilds the buttons or clearSwatches
        // runs.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [safe = juce::Component::SafePointer<SwatchComponent> (this)] (int result)
                            {
                                if (safe != nullptr)
                                    safe->menuChosen (result);
                            });
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        // A double click always reports the swatch through onSwatchChosen.
        picker.takeSwatch (index);
        if (picker.onSwatchChosen)
            picker.onSwatchChosen (picker);
    }

    void menuChosen (int result)
    {
        // A dismissed menu gives result 0, which matches neither branch and does nothing.
        if (result == 1)
        {
            picker.takeSwatch (index);
        }
        else if (result == 2)
        {
            // The stored colour is made opaque when alpha is hidden, like the current colour; an
            // equal colour is not written again.
            const auto current = picker.showsAlpha() ? picker.colour : picker.colour.withAlpha ((juce::uint8) 0xFF);
            if (current != picker.getSwatchColour (index))
            {
                picker.setSwatchColour (index, current);
                repaint();
            }
        }
    }

private:
    ColorPicker& picker;
    const int index;
};

//==============================================================================
ColorPicker::ColorPicker (int newFlags)
{
    // Flags start at 0, so every flag set here counts as changed and its parts are built.
    ShowComponents (newFlags);

    // The button switches to the full layout and resizes to 300 by 400 at the same position; the
    // colour itself is left unchanged.
    customColourButton.onClick = [this]
    {
        ShowComponents (fullPickerFlags);
        setBounds (getX(), getY(), 300, 400);
    };
}

ColorPicker::~ColorPicker()
{
    removeAllChangeListeners();
}

// With these defaults swatches are opaque black, writes are ignored and tooltips are empty; since
// the base getNumSwatches returns 0, no swatch buttons are made.
juce::Colour ColorPicker::getSwatchColour (int) const { return juce::Colour (0xFF000000); }
void ColorPicker::setSwatchColour (int, const juce::Colour&) {}
juce::String ColorPicker::getSwatchTooltip (int) const { return {}; }

juce::Component* ColorPicker::getPreview() const { return previewComponent.get(); }
juce::Component* ColorPicker::getColourSpace() const { return colourSpace.get(); }
juce::Component* ColorPicker::getHueSelector() const { return hueSelector.get(); }
// OwnedArray's operator[] gives nullptr for an index out of range.
juce::Button* ColorPicker::getSwatchButton (int index) const { return swatchComponents[index]; }

juce::String ColorPicker::getPreviewText() const
{
    // Empty text when no preview was built.
    return previewComponent != nullptr ? previewComponent->getText() : juce::String();
}

// Only red, green and blue are used; alpha has no effect.
void ColorPicker::colourToHsv (juce::Colour c, float& hue, float& sat, float& val)
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const int hi = juce::jmax (r, g, b), lo = juce::jmin (r, g, b);

    // Black gives all three as zero; greys (hi equal to lo) get saturation 0 and hue 0.
    hue = sat = val = 0.0f;
    if (hi == 0)
        return;

    val = (float) hi / 255.0f;
    sat = (float) (hi - lo) / (float) hi;
    if (hi == lo)
        return;

    const auto k = 1.0f / (float) (hi - lo);
    const auto rc = (float) (hi - r) * k, gc = (float) (hi - g) * k, bc = (float) (hi - b) * k;
    // Hue is measured in sixths of the circle from whichever channel is largest, e.g. (0,255,0)
    // gives 2/6 = 0.333. For (255,0,128) the value is (0.498 - 1)/6 ≈ -0.084, which wraps to about
    // 0.916.
    hue = r == hi ? bc - gc : (g == hi ? 2.0f + rc - bc : 4.0f + gc - rc);
    hue /= 6.0f;
    if (hue < 0.0f)
        hue += 1.0f;
}

juce::Colour ColorPicker::contrastingTextColour (juce::Colour c)
{
    // The colour is laid over white first, so a translucent colour is judged as seen on a light
    // background. A weighted brightness of 0.5 or more gets black text, e.g. white gives 1 and
    // black text, while pure blue gives sqrt(0.068) ≈ 0.26 and white text.
    const auto over = juce::Colours::white.overlaidWith (c);
    const auto r = over.getFloatRed(), g = over.getFloatGreen(), b = over.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

void ColorPicker::setCurrentColour (juce::Colour c)
{
    // An equal colour returns early, so no change message is sent.
    if (c == colour)
        return;

    colour = showsAlpha() ? c : c.withAlpha ((juce::uint8) 0xFF);
    // HSV is re-derived from the new colour, so picking a grey moves the hue strip to 0.
    colourToHsv (colour, h, s, v);
    update (juce::sendNotification);
}

void ColorPicker::takeSwatch (int index)
{
    // Works like setCurrentColour, with the colour read from the swatch list.
    const auto c = getSwatchColour (index);
    if (c == colour)
        return;

    colour = showsAlpha() ? c : c.withAlpha ((juce::uint8) 0xFF);
    colourToHsv (colour, h, s, v);
    update (juce::sendNotification);
}

void ColorPicker::update (juce::NotificationType notification)
{
    // The four sliders are created together, so a size of four means they exist. They get the same
    // notification type as the call.
    if (sliders.size() == 4)
    {
        sliders[0]->setValue (colour.getRed(), notification);
        sliders[1]->setValue (colour.getGreen(), notification);
        sliders[2]->setValue (colour.getBlue(), notification);
        sliders[3]->setValue (colour.getAlpha(), notification);
    }

    if (colourSpace != nullptr)
    {
        // The hue strip is always created along with the square. Its marker is repositioned
        // through resized, while the square rebuilds its image only when the hue changed.
        colourSpace->updateIfNeeded();
        hueSelector->resized();
    }

    if (previewComponent != nullptr)
        previewComponent->updateIfNeeded();

    // ShowComponents passes dontSendNotification, so layout changes never reach change listeners.
    if (notification != juce::dontSendNotification)
        sendChangeMessage();
}

void ColorPicker::sliderChanged()
{
    if (sliders.size() != 4)
        return;

    // All four sliders are read, even a hidden alpha slider; setCurrentColour then makes the
    // result opaque if alpha isn't shown.
    setCurrentColour (juce::Colour ((juce::uint8) (int) sliders[0]->getValue(), (juce::uint8) (int) sliders[1]->getValue(),
                                    (juce::uint8) (int) sliders[2]->getValue(), (juce::uint8) (int) sliders[3]->getValue()));
}

void ColorPicker::clearSwatches()
{
    // With the array emptied, the next resized finds a count mismatch and rebuilds the buttons.
    swatchComponents.clear();
}

void ColorPicker::ShowComponents (int newFlags)
{
    const auto old = flags;
    // XOR picks out the flags that differ. HSV is re-derived first so the parts built below start
    // from the current colour.
    const auto changed = old ^ newFlags;
    colourToHsv (colour, h, s, v);

    if ((changed & showColourAtTop) != 0)
    {
        if ((newFlags & showColourAtTop) != 0 && previewComponent == nullptr)
        {
            // Whether the hex text is editable is fixed when the preview is first built; later
            // flag changes don't alter it.
            previewComponent = std::make_unique<ColorPreviewComp> (*this, (newFlags & editableColour) != 0);
            addChildComponent (*previewComponent);
        }
        if (previewComponent != nullptr)
            previewComponent->setVisible ((newFlags & showColourAtTop) != 0);
    }

    if ((changed & showSliders) != 0)
    {
        if ((newFlags & showSliders) != 0 && sliders.isEmpty())
        {
            for (auto* name : { "red", "green", "blue", "alpha" })
            {
                auto* slider = sliders.add (new ColourComponentSlider (TRANS (name)));
                slider->onValueChange = [this] { sliderChanged(); };
                addChildComponent (slider);
            }
        }
        // The first three sliders follow showSliders and the alpha slider follows
        // showAlphaChannel; paint draws each slider's name as its label.
        for (int i = 0; i < sliders.size(); ++i)
            sliders[i]->setVisible (i < 3 ? (newFlags & showSliders) != 0 : (newFlags & showAlphaChannel) != 0);
    }
    else if (sliders.size() == 4)
    {
        // When the sliders flag didn't change, only the alpha slider's visibility is recomputed,
        // and it needs both flags.
        sliders[3]->setVisible ((newFlags & showAlphaChannel) != 0 && (newFlags & showSliders) != 0);
    }

    if ((changed & showColourspace) != 0)
    {
        // The square and hue strip are built and shown or hidden together.
        if ((newFlags & showColourspace) != 0 && colourSpace == nullptr)
        {
            colourSpace = std::make_unique<ColorSpaceView> (*this);
            hueSelector = std::make_unique<HuePickerComp> (*this);
            addChildComponent (*colourSpace);
            addChildComponent (*hueSelector);
        }
        if (colourSpace != nullptr)
        {
            colourSpace->setVisible ((newFlags & showColourspace) != 0);
            hueSelector->setVisible ((newFlags & showColourspace) != 0);
        }
    }

    if (newFlags >= showCustomColourButton && old < showCustomColourButton)
        addAndMakeVisible (customColourButton);
    // The button becomes a child when it comes into view; afterwards only its visibility follows
    // the flags.
    customColourButton.setVisible (newFlags >= showCustomColourButton);

    // Flags are stored before update and resized so both use the new layout; update runs silently.
    flags = newFlags;
    update (juce::dontSendNotification);
    resized();
}

void ColorPicker::resized()
{
    // For example, with preview, sliders, square and swatches on, alpha off, W 300, H 400 and 16
    // swatches, there are 2 swatch rows (48 pixels), a 70-pixel slider band (min of 120 and 70)
    // and a 38-pixel top band. The square then gets a height of 400 - 38 - 70 - 48 - 4 = 240 and a
    // width of 247 beside a 45-pixel hue strip.
    const auto W = getWidth(), H = getHeight();
    const auto e = edgeGap;
    const auto n = showsAlpha() ? 4 : 3;
    const auto N = getNumSwatches();
    // Rows hold eight swatches and are rounded up.
    const auto rows = (N + 7) / 8;

    const auto swatchSpace = (N > 0 && (flags & showSwatches) != 0) ? 22 * rows + e : 0;
    const auto buttonSpace = (flags & showCustomColourButton) != 0 ? 24 + e : 0;
    const auto sliderSpace = (flags & showSliders) != 0 ? juce::jmin (juce::roundToInt (0.3 * H), 22 * n + e) : 0;
    // Without a preview the top band is only the edge gap.
    const auto topSpace = (flags & showColourAtTop) != 0 ? juce::jmin (juce::roundToInt (0.2 * H), 30 + 2 * e) : e;

    if (previewComponent != nullptr)
        previewComponent->setBounds (e, e, W - 2 * e, topSpace - 2 * e);

    int y = topSpace;

    if ((flags & showColourspace) != 0 && colourSpace != nullptr)
    {
        const auto hueWidth = juce::jmin (juce::roundToInt (0.15 * W), 50);
        colourSpace->setBounds (e, y, W - hueWidth - e - 4, H - topSpace - sliderSpace - swatchSpace - buttonSpace - e);
        const auto right = colourSpace->getRight() + 4;
        hueSelector->setBounds (right, y, W - e - right, colourSpace->getHeight());
        // y moves down to where the slider band begins.
        y = H - sliderSpace - swatchSpace - buttonSpace - e;
    }

    if ((flags & showSliders) != 0 && sliders.size() == 4)
    {
        // The shown sliders share the band equally, each leaving a 2-pixel gap.
        const auto sliderHeight = juce::jmax (4, sliderSpace / n);
        for (int i = 0; i < n; ++i)
        {
            sliders[i]->setBounds (juce::roundToInt (0.2 * W), y, juce::roundToInt (0.72 * W), sliderHeight - 2);
            y += sliderHeight;
        }
    }

    if ((flags & showSwatches) != 0)
    {
        const auto swatchTop = y + e;

        if (N > 0)
        {
            // Buttons are rebuilt only when the count differs, so tooltips are read only then.
            if (swatchComponents.size() != N)
            {
                swatchComponents.clear();
                for (int i = 0; i < N; ++i)
                {
                    auto* swatch = swatchComponents.add (new SwatchComponent (*this, i));
                    swatch->setTooltip (getSwatchTooltip (i));
                    addAndMakeVisible (swatch);
                }
            }

            // There are eight columns of (W - 8) / 8 pixels, e.g. 36 at width 300. Each button is
            // inset by 2 pixels and is 18 pixels high within a 22-pixel row.
            const auto swatchWidth = (W - 8) / 8;
            int x = 4, rowY = swatchTop;
            for (int i = 0; i < N; ++i)
            {
                swatchComponents[i]->setBounds (x + 2, rowY + 2, swatchWidth - 4, 18);
                if ((i % 8) == 7)
                {
                    x = 4;
                    rowY += 22;
                }
                else
                {
                    x += swatchWidth;
                }
            }
        }

        // The custom button is placed below the swatch rows, and only while swatches are shown.
        if ((flags & showCustomColourButton) != 0)
            customColourButton.setBounds (4, swatchTop + e + 22 * rows, W - 2 * e - 4, 24);
    }
}

void ColorPicker::paint (juce::Graphics& g)
{
    // The background and the label text use colour ids looked up through the look and feel.
    g.fillAll (findColour (0x1007000));

    if ((flags & showSliders) == 0)
        return;

    g.setColour (findColour (0x1007001));
    g.setFont (11.0f);

    // Each visible slider's name and a colon are drawn right-aligned in the space to its left.
    for (auto* slider : sliders)
        if (slider->isVisible())
            g.drawText (slider->getName() + ":", 0, slider->getY(), slider->getX() - 8, slider->getHeight(),
                        juce::Justification::centredRight, false);
}
