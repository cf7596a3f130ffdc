/*
 * Checks the colour picker's layout, its forcing of alpha, its growth into the full picker, swatch
 * pickers that follow a marker label scheme, and the popup colour editor. FixedSwatches gives a
 * picker a set number of computed swatch colours. makeScheme builds a label tree with predictable
 * names and colours. clickOn builds a mouse event at a component's centre. The popup tests put
 * real windows on the desktop, pump the message loop until an expected state appears, and save
 * snapshots of what was drawn.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/look/ColorEditorComponent.h"
#include "ui/look/ColorPicker.h"
#include "ui/look/ColorPickerWithSwatches.h"
#include "ui/look/MarkerColorSwatchPicker.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A picker with a fixed number of grey swatches. */
struct FixedSwatches : ColorPicker
{
    // The base constructor runs before count is set, and virtual calls made during it do not reach
    // these overrides, so resized() is called again once count is set.
    FixedSwatches (int numSwatches, int pickerFlags) : ColorPicker (pickerFlags), count (numSwatches) { resized(); }
    int getNumSwatches() const override { return count; }
    // The hue steps in twelfths of the circle, so swatches 0 to 11 each get a different colour;
    // the colour does not depend on count.
    juce::Colour getSwatchColour (int i) const override { return juce::Colour::fromHSV ((float) i / 12.0f, 0.7f, 0.9f, 1.0f); }
    int count;
};

// Label i is named "L<i>*" and coloured 0xFF102030 + i as hex text, so label 2 holds "ff102032".
// The tooltip test expects "L2", without the asterisk.
std::shared_ptr<MarkerLabelSet> makeScheme (int labels)
{
    juce::ValueTree tree ("ChordLabelSet");
    for (int i = 0; i < labels; ++i)
        tree.appendChild (juce::ValueTree ("Label", { { "name", "L" + juce::String (i) + "*" },
                                                      { "color", juce::String::toHexString ((int) (0xFF102030u + (juce::uint32) i)) } }), nullptr);
    return std::make_shared<MarkerLabelSet> (tree);
}

// Down time and event time are the same, the click count is 1 and the modifier set is empty, at
// the centre of the component.
juce::MouseEvent clickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), c.getLocalBounds().getCentre().toFloat(), {},
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, c.getLocalBounds().getCentre().toFloat(), now, 1, false };
}
} // namespace

// Swatches are 32 by 18 with a 36-pixel pitch from x 6, y 10. The custom-colour button sits below
// them at full width less margins: y 34 with one row, y 12 with none.
TEST (ColorPicker, LayoutTable)
{
    FixedSwatches three (3, 0xE0);
    three.setSize (300, 200);
    ASSERT_EQ (three.getNumSwatchButtons(), 3);
    const juce::Rectangle<int> swatches[] = { { 6, 10, 32, 18 }, { 42, 10, 32, 18 }, { 78, 10, 32, 18 } };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (three.getSwatchButton (i)->getBounds(), swatches[i]);
    EXPECT_EQ (three.getCustomColourButton().getBounds(), juce::Rectangle<int> (4, 34, 288, 24));

    FixedSwatches none (0, 0xE0);
    none.setSize (300, 200);
    EXPECT_EQ (none.getCustomColourButton().getBounds(), juce::Rectangle<int> (4, 12, 288, 24));

    FixedSwatches nine (9, 0xE0);
    nine.setSize (300, 200);
    // The ninth swatch wraps to a second row, which starts at y 32.
    EXPECT_EQ (nine.getSwatchButton (8)->getBounds(), juce::Rectangle<int> (6, 32, 32, 18)); // second row

    // Slider 0 runs from x 60 and is 216 wide; slider 1 starts 10 pixels below it. Slider text is
    // two-digit hex, so 10 shows "0A" and "#ff" reads back as 255.
    ColorPicker sliders (ColorPicker::showSliders);
    sliders.setSize (300, 100);
    EXPECT_EQ (sliders.getSlider (0)->getBounds(), juce::Rectangle<int> (60, 4, 216, 8));
    EXPECT_EQ (sliders.getSlider (1)->getY(), 14);
    EXPECT_FALSE (sliders.getSlider (3)->isVisible());
    EXPECT_EQ (sliders.getSlider (0)->getTextFromValue (10), "0A");
    EXPECT_EQ (sliders.getSlider (0)->getValueFromText ("#ff"), 255.0);
}

TEST (ColorPicker, AlphaForcingAndPreviewText)
{
    // This picker replaces the alpha on every colour it is given: 0x80FF0000 becomes 0xFFFF0000,
    // the preview shows six digits, and slider 0 reads 255.
    ColorPicker opaque (0x1A);
    opaque.setCurrentColour (juce::Colour (0x80FF0000));
    EXPECT_EQ (opaque.getCurrentColour().getARGB(), 0xFFFF0000u);
    EXPECT_EQ (opaque.getPreviewText(), "FF0000");
    EXPECT_EQ (opaque.getSlider (0)->getValue(), 255.0);

    // This picker keeps the alpha, previews eight digits and shows slider 3.
    ColorPicker withAlpha (0x1B);
    withAlpha.setCurrentColour (juce::Colour (0x80FF0000));
    EXPECT_EQ (withAlpha.getCurrentColour().getARGB(), 0x80FF0000u);
    EXPECT_EQ (withAlpha.getPreviewText(), "80FF0000");
    EXPECT_TRUE (withAlpha.getSlider (3)->isVisible());

    // Hue is a fraction of the full circle, so green gives 1/3 and blue 2/3; black gives a value
    // of 0.
    float h, s, v;
    ColorPicker::colourToHsv (juce::Colour (0xFF00FF00), h, s, v);
    EXPECT_NEAR (h, 1.0f / 3.0f, 1.0e-6f);
    EXPECT_EQ (s, 1.0f);
    ColorPicker::colourToHsv (juce::Colour (0xFF0000FF), h, s, v);
    EXPECT_NEAR (h, 2.0f / 3.0f, 1.0e-6f);
    ColorPicker::colourToHsv (juce::Colour (0xFF000000), h, s, v);
    EXPECT_EQ (v, 0.0f);
}

// Clicking "Custom Color" switches the picker to fullPickerFlags and makes it 400 high, keeping
// its top-left corner. The test pumps messages before checking the result.
TEST (ColorPicker, CustomColourExpandsIntoTheFullPicker)
{
    FixedSwatches picker (3, 0xE0);
    picker.setBounds (20, 30, 300, 62);
    // No preview component exists until the picker is expanded.
    EXPECT_EQ (picker.getPreview(), nullptr);

    picker.getCustomColourButton().triggerClick();
    testsupport::pumpMessagesFor (20);
    EXPECT_EQ (picker.getFlags(), ColorPicker::fullPickerFlags);
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (20, 30, 300, 400));
    ASSERT_NE (picker.getPreview(), nullptr);
    EXPECT_TRUE (picker.getPreview()->isVisible());
    EXPECT_TRUE (picker.getColourSpace()->isVisible());
    EXPECT_TRUE (picker.getSlider (2)->isVisible());
    EXPECT_FALSE (picker.getSlider (3)->isVisible());
    EXPECT_FALSE (picker.getCustomColourButton().isVisible());
    EXPECT_EQ (picker.getNumSwatchButtons(), 3);
}

// The swatch picker follows the scheme tree live: adding or removing a Label child changes the
// swatch count with no refresh call.
TEST (ColorPicker, SwatchesFollowTheirScheme)
{
    auto scheme = makeScheme (9);
    MarkerColorSwatchPicker picker (scheme, 0xE0);
    picker.setSize (300, 100);
    EXPECT_EQ (picker.getNumSwatchButtons(), 9);
    EXPECT_EQ (picker.getSwatchTooltip (2), "L2");
    EXPECT_EQ (picker.getSwatchColour (1).getARGB(), 0xFF102031u);
    // The popup is 300 wide; with nine swatches in two rows it is 84 high. With no swatches it is
    // 36 high, and the full picker is 400.
    EXPECT_EQ (PopupColorPicker::sizeFor (picker), juce::Rectangle<int> (0, 0, 300, 84));

    scheme->GetTree().appendChild (juce::ValueTree ("Label", { { "name", "new" }, { "color", "ff00ff00" } }), nullptr);
    EXPECT_EQ (picker.getNumSwatchButtons(), 10);
    scheme->GetTree().removeChild (0, nullptr);
    scheme->GetTree().removeChild (0, nullptr);
    EXPECT_EQ (picker.getNumSwatchButtons(), 8);

    // Setting a swatch writes the colour back into the scheme's tree.
    picker.setSwatchColour (0, juce::Colour (0xFFABCDEF));
    EXPECT_EQ (MarkerLabelSet::GetColourAt (scheme->GetTree(), 0).getARGB(), 0xFFABCDEFu);

    ColorPicker bare (0xE0);
    EXPECT_EQ (PopupColorPicker::sizeFor (bare), juce::Rectangle<int> (0, 0, 300, 36));
    ColorPicker full (0x3A);
    EXPECT_EQ (PopupColorPicker::sizeFor (full), juce::Rectangle<int> (0, 0, 300, 400));

    // With no settings available the swatch list is empty, and an index past the end reads as
    // transparent black.
    ColorPickerWithSwatches noApp (0xE0); // no settings: no swatches, writes ignored
    EXPECT_EQ (noApp.getNumSwatches(), 0);
    EXPECT_EQ (noApp.getSwatchColour (3).getARGB(), 0u);
}

// Drives the popup editor end to end: the colour is written back live, a swatch click closes the
// popup, the popup grows when expanded, and destroying the editor cleans up.
TEST (ColorEditor, PopupWritesLiveAndClosesOnSwatchChoice)
{
    AppLookAndFeel lnf;
    // The call-out box is a desktop window, not a child of the test window, so it only picks up
    // this look-and-feel as the default. The default is reset at the end.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf); // the call-out box lives on the desktop
    // Six digits read as alpha 0; the picker forces full alpha, and the value is expected to come
    // back as "FFFF8000".
    juce::Value value (juce::var ("00FF8000")); // six-digit style: alpha 0
    juce::Component window;
    window.setLookAndFeel (&lnf);
    window.setSize (400, 300);
    window.addToDesktop (0);
    window.setVisible (true);
    // Other tests' windows share the display: ask for the focus until it comes.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] {
        if (! juce::Process::isForegroundProcess())
            window.toFront (true);
        return juce::Process::isForegroundProcess();
    }, 5000)); // else the call-out box closes itself

    auto scheme = makeScheme (9);
    auto editor = std::make_unique<ColorEditorComponent> (value, juce::Colours::white, false,
                                                          std::make_unique<MarkerColorSwatchPicker> (scheme, 0xE0));
    editor->setBounds (20, 20, 120, 24);
    window.addAndMakeVisible (*editor);

    // A right click opens nothing; two quick clicks open one popup.
    editor->mouseDown (clickOn (*editor).withNewPosition (juce::Point<float> (5, 5)));
    auto rightClick = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5, 5 },
                                        juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0, 0, 0, 0,
                                        editor.get(), editor.get(), juce::Time(), { 5, 5 }, juce::Time(), 1, false);
    // Waits for the popup opened by the press; showPopupIfNotActive then must not open a second
    // one.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return editor->getCallOutBox() != nullptr; }));
    editor->showPopupIfNotActive();
    testsupport::pumpMessagesFor (50);
    ASSERT_NE (editor->getCallOutBox(), nullptr);

    auto& picker = editor->getPicker();
    // The picker's parent is the popup content, sized by sizeFor: 300 by 84 for nine swatches.
    EXPECT_EQ (picker.getParentComponent()->getWidth(), 300);
    EXPECT_EQ (picker.getParentComponent()->getHeight(), 84);
    testsupport::saveSnapshot (*editor->getCallOutBox(), "ColorEditor_CompactPopup");

    // The picker forces alpha: the value comes back with FF.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return value.toString() == "FFFF8000"; }, 500)) << value.toString() << " " << picker.getCurrentColour().toString();

    picker.setCurrentColour (juce::Colour (0xFF112233));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return value.toString() == "FF112233"; }));

    // A single click on a swatch writes its colour and closes the popup.
    static_cast<juce::Component*> (picker.getSwatchButton (2))->mouseDown (clickOn (*picker.getSwatchButton (2)));
    EXPECT_FALSE (editor->isPopupActive());
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return editor->getCallOutBox() == nullptr; }));
    // Swatch 2 holds 0xFF102032 by makeScheme's rule, 0xFF102030 + 2.
    EXPECT_EQ (value.toString(), "FF102032");
    // Closing the popup detaches the picker, and the editor still holds it for the next popup.
    EXPECT_EQ (picker.getParentComponent(), nullptr);

    // A right press opens nothing.
    editor->mouseDown (rightClick);
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (editor->getCallOutBox(), nullptr);

    // "Custom Color..." grows the popup with its picker.
    editor->showPopupIfNotActive();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return editor->getCallOutBox() != nullptr; }));
    picker.getCustomColourButton().triggerClick();
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (picker.getParentComponent()->getHeight(), 400);
    testsupport::saveSnapshot (*editor->getCallOutBox(), "ColorEditor_FullPopup");

    // Destroying the editor while its popup is open closes the popup; nothing is left pointing at it.
    juce::Component::SafePointer<juce::CallOutBox> box (editor->getCallOutBox());
    editor.reset();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return box == nullptr; }));
    window.setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Renders full and compact pickers and two colour fields once under Orange Glow and once under
// Ivory, then saves a snapshot of each for a person to look at.
TEST (ColorPicker, GalleryInLightAndDarkThemes)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        // Each theme gets its own fresh themes folder.
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("Pickers_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        ASSERT_TRUE (theme.loadThemeFile (themeName));

        juce::Component panel;
        panel.setLookAndFeel (&lnf);
        panel.setSize (640, 420);
        FixedSwatches full (11, 0x3B), compact (11, 0xE0);
        full.setBounds (0, 0, 300, 400);
        full.setCurrentColour (juce::Colour (0xC0FF8C00));
        compact.setBounds (320, 0, 300, 84);
        // An empty text makes field B draw its fallback colour 0xFF222222.
        juce::Value a (juce::var ("FF5FB7FF")), b (juce::var (""));
        ColorEditorComponent fieldA (a, juce::Colours::white, false, std::make_unique<ColorPicker> (0x1A));
        ColorEditorComponent fieldB (b, juce::Colour (0xFF222222), false, std::make_unique<ColorPicker> (0x1A));
        fieldA.setBounds (320, 100, 140, 24);
        fieldB.setBounds (480, 100, 140, 24);
        for (juce::Component* c : { (juce::Component*) &full, (juce::Component*) &compact, (juce::Component*) &fieldA, (juce::Component*) &fieldB })
            panel.addAndMakeVisible (c);
        panel.addToDesktop (0);
        panel.setVisible (true);
        // Passes the look-and-feel's colours on to the children added after it was set.
        panel.sendLookAndFeelChange();
        testsupport::pumpMessagesFor (50);

        EXPECT_TRUE (testsupport::saveSnapshot (panel, juce::String ("ColorPickers_") + juce::String (themeName).removeCharacters (" ")).existsAsFile());
        panel.removeFromDesktop();
        panel.setLookAndFeel (nullptr);
    }
}

// A disabled editor draws plain grey and ignores clicks.
TEST (ColorEditor, DisabledFieldIsPlainGreyAndOpensNothing)
{
    juce::Value value (juce::var (""));
    ColorEditorComponent editor (value, juce::Colour (0xFF336699), false, std::make_unique<ColorPicker> (0x1A));
    editor.setSize (80, 20);
    // An empty value reads as the fallback colour.
    EXPECT_EQ (ColorEditorComponent::readColour (value, juce::Colour (0xFF336699)).getARGB(), 0xFF336699u);

    editor.setEnabled (false);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // When disabled, the centre pixel is 0xFF555555, not the fallback colour.
    EXPECT_EQ (image.getPixelAt (40, 10).getARGB(), 0xFF555555u);
    editor.mouseDown (clickOn (editor));
    EXPECT_FALSE (editor.isPopupActive());
}
