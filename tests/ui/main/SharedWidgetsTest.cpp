/*
 * Tests four shared widgets by calling their handlers directly and reading back their bounds,
 * colours and texts. The dialog panel is checked for its margin-based layout and for how Return,
 * Escape and the OK button pass through onCloseRequest to a modal result. The numeric editor is
 * checked for drag-to-change with a pixel threshold and for character filtering, and the text-only
 * slider for its setup. The SVG button is checked for image scaling and per-state colouring. Local
 * helpers build dialog content, host a panel modally and make mouse events, and two tests save
 * snapshot images.
 */
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/NumericTextEditor.h"
#include "ui/main/SliderWithOnlyTextField.h"
#include "ui/main/SvgButton.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Returns a label of the given size with a visible background, so the panel's placement of its
// content can be read from its bounds and seen in snapshots.
std::unique_ptr<juce::Component> makeContent (int width, int height)
{
    auto content = std::make_unique<juce::Label> ("content", "Content of the dialog");
    content->setColour (juce::Label::backgroundColourId, juce::Colours::darkslategrey);
    content->setSize (width, height);
    return content;
}

/** Shows the panel in a modal dialog window and records how it ended. */
struct ModalDialog
{
    // The panel is shown without the window owning it, so it outlives each ModalDialog and one
    // panel can be shown twice; the modal callback stores the exit code, which stays -1 until the
    // dialog is dismissed.
    explicit ModalDialog (DialogPanelWithOkClose* panel)
    {
        window.setContentNonOwned (panel, true);
        window.setVisible (true);
        window.enterModalState (true, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }), false);
    }
    ~ModalDialog() { window.setVisible (false); }

    juce::DialogWindow window { "Dialog", juce::Colours::black, true, false };
    int result = -1;
};

// Builds a single-click event on c from the main mouse source; downAt is the press position, so a
// handler can measure a drag as the distance from downAt to position.
juce::MouseEvent makeMouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, downAt, now, 1, false };
}

// An SVG square that fills its whole 48 by 48 viewBox, so the pixel at a button's centre shows the
// colour the image was drawn in.
const char* const squareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<rect x="0" y="0" width="48" height="48" fill="#ffffff"/></svg>)";
} // namespace

TEST (DialogPanelWithOkClose, LaysOutContentAndButtonsFromTheMargin)
{
    // The width 524 is the 500 px content plus the 12 px margin on both sides; the content is
    // stretched to 312 px high above a row of 80 by 30 buttons, with OK 100 px to the left of
    // Cancel.
    DialogPanelWithOkClose panel (makeContent (500, 300).release(), 12, juce::Colours::darkgrey, true);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 524, 374));
    EXPECT_EQ (panel.getContent().getBounds(), juce::Rectangle<int> (12, 12, 500, 312));
    EXPECT_EQ (panel.getCancelButton().getBounds(), juce::Rectangle<int> (422, 334, 80, 30));
    EXPECT_EQ (panel.getOkButton().getBounds(), juce::Rectangle<int> (322, 334, 80, 30));
    EXPECT_EQ (panel.getOkButton().getName(), "OnDlg");
    testsupport::saveSnapshot (panel, "DialogPanelWithOkClose");

    // With the last argument false the Cancel button is hidden and OK takes the place Cancel had.
    DialogPanelWithOkClose okOnly (makeContent (500, 300).release(), 12, juce::Colours::darkgrey, false);
    EXPECT_FALSE (okOnly.getCancelButton().isVisible());
    EXPECT_EQ (okOnly.getOkButton().getBounds(), juce::Rectangle<int> (422, 334, 80, 30));
}

TEST (DialogPanelWithOkClose, ClosesOnlyWhenAllowedAndEscapeAlwaysCancels)
{
    // The unique_ptr owns the panel because ModalDialog only borrows it; both dialogs below show
    // this same panel.
    auto* panel = new DialogPanelWithOkClose (makeContent (200, 100).release(), 10, juce::Colours::darkgrey, false);
    std::unique_ptr<DialogPanelWithOkClose> owner (panel);
    bool allow = false;
    std::vector<bool> asked;
    // Records the ok flag of each close request and answers with allow, so the test can first veto
    // a close and later let one through.
    panel->onCloseRequest = [&] (bool ok) { asked.push_back (ok); return allow; };

    {
        ModalDialog dialog (panel);
        // Return asks with ok true; the handler returns false, so the dialog stays modal.
        panel->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        testsupport::pumpMessagesFor (100);
        EXPECT_EQ (asked, std::vector<bool> { true });
        EXPECT_TRUE (dialog.window.isCurrentlyModal()); // vetoed: still open

        allow = true;
        // Escape still asks, with ok false, and the dismissed dialog reports 0 even though this
        // panel has no visible Cancel button.
        panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // Cancel is hidden
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return dialog.result != -1; }, 2000));
        EXPECT_EQ (dialog.result, 0);
        EXPECT_EQ (asked, (std::vector<bool> { true, false }));
    }
    {
        ModalDialog dialog (panel);
        // With allow still true, clicking OK closes with result 1; triggerClick is handled
        // asynchronously, hence the message pumping.
        panel->getOkButton().triggerClick();
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return dialog.result != -1; }, 2000));
        EXPECT_EQ (dialog.result, 1);
    }
    // A plain letter key is not consumed by the panel.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
}

TEST (NumericTextEditor, DragsWholeNumbersAcrossTheRangeAfterThreePixels)
{
    // Range 40 to 300 with a step of 1, where 2000 is the drag distance in pixels that spans the
    // whole range, as the expected 126 below shows.
    NumericTextEditor editor ("tempo", "bpm", 5, 2000, 40.0, 300.0, 1.0);
    editor.setBounds (0, 0, 80, 24);
    editor.setText ("100", juce::dontSendNotification);
    int starts = 0;
    std::vector<float> values;
    editor.onDragStart = [&] { ++starts; };
    editor.onValueChange = [&] (NumericTextEditor&, float v) { values.push_back (v); };

    // The mouse goes down at y 300; dragging upwards raises the value.
    const juce::Point<float> down (10, 300);
    editor.mouseDown (makeMouseEvent (editor, down, down));
    editor.mouseDrag (makeMouseEvent (editor, { 10, 298 }, down)); // 2 pixels: nothing yet
    EXPECT_EQ (starts, 0);
    EXPECT_TRUE (values.empty());
    EXPECT_EQ (editor.getText(), "100");

    // Three pixels up crosses the threshold: onDragStart fires once, and the drag is then measured
    // from y 297 rather than from the press.
    editor.mouseDrag (makeMouseEvent (editor, { 10, 297 }, down)); // starts, counts from here
    EXPECT_EQ (starts, 1);
    editor.mouseDrag (makeMouseEvent (editor, { 10, 97 }, down));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (editor.getText(), "126"); // 100 + 200 / 2000 × 260
    EXPECT_EQ (values.back(), 126.0f);

    // A drag far past the top stops at the maximum of 300 instead of overshooting.
    editor.mouseDrag (makeMouseEvent (editor, { 10, -5000 }, down));
    EXPECT_EQ (editor.getText(), "300");
}

TEST (NumericTextEditor, TypingAcceptsADecimalPointOnlyWhenAllowed)
{
    // Starting from empty text means the typed characters alone decide what the inner editor
    // keeps.
    NumericTextEditor editor ("speed", "%", 6, 200, 0.0, 200.0, 1.0);
    editor.setBounds (0, 0, 80, 24);
    editor.setText ("", juce::dontSendNotification);

    for (bool allowDecimal : { false, true })
    {
        editor.allowDecimal = allowDecimal;
        editor.showEditor();
        auto* text = editor.getCurrentTextEditor();
        ASSERT_NE (text, nullptr);
        // The letter is rejected in both passes and the minus sign kept; the point is kept only
        // when allowDecimal is set.
        text->insertTextAtCaret ("-1.5x");
        EXPECT_EQ (text->getText(), allowDecimal ? "-1.5" : "-15");
        editor.hideEditor (true);
    }
}

TEST (SliderWithOnlyTextField, IsAWholeNumberTextBoxWithSteps)
{
    // Built from a name and a range of 1 to 16, it is checked as a whole-number field with
    // increment and decrement buttons and an editable text box on the left.
    SliderWithOnlyTextField slider ("bars", 1, 16);
    EXPECT_EQ (slider.getRange(), juce::Range<double> (1, 16));
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_FALSE (slider.isTextBoxEditable() == false);
}

TEST (SvgButton, ShrinksImagesToFitButNeverEnlargesThem)
{
    const juce::Rectangle<float> image (0, 0, 48, 48);

    // The 24 px button reduced by 2 on each side leaves 20 by 20, so the 48 px image scales by
    // 20/48 and is centred on the button's middle.
    const auto small = SvgButton::getImageTransform (juce::Rectangle<float> (0, 0, 24, 24).reduced (2), image);
    EXPECT_NEAR (small.mat00, 20.0f / 48.0f, 1e-6f);
    EXPECT_EQ (image.transformedBy (small).getCentre(), juce::Point<float> (12, 12));

    // The reduced 96 px area leaves the scale at 1, and the 48 px image is centred: (100 - 48) / 2
    // = 26.
    const auto large = SvgButton::getImageTransform (juce::Rectangle<float> (0, 0, 100, 100).reduced (2), image);
    EXPECT_EQ (large.mat00, 1.0f);
    EXPECT_EQ (image.transformedBy (large), juce::Rectangle<float> (26, 26, 48, 48));
}

TEST (SvgButton, DrawsItsImageInTheColourOfItsState)
{
    // The factory parses the SVG bytes into a button with the name and inset checked below; data
    // that is not SVG gives nullptr.
    auto button = SvgButton::createFromSvg (squareSvg, strlen (squareSvg));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "svg");
    EXPECT_EQ (button->getInset(), 2);
    EXPECT_EQ (SvgButton::createFromSvg ("no svg", 6), nullptr);

    SvgButton coloured (juce::Drawable::createFromImageData (squareSvg, strlen (squareSvg)), juce::Colours::orange,
                        juce::Colours::limegreen, "tip", juce::Colours::black);
    coloured.setClickingTogglesState (true);
    coloured.setBounds (0, 0, 24, 24);

    // Renders the button and samples its centre, where the square shows in the colour of the
    // current state.
    const auto centre = [&] { return coloured.createComponentSnapshot (coloured.getLocalBounds()).getPixelAt (12, 12); };
    EXPECT_EQ (centre(), juce::Colours::orange);
    coloured.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (centre(), juce::Colours::limegreen);
    // Disabled takes precedence over the toggle state: the button is still toggled on here.
    coloured.setEnabled (false);
    EXPECT_EQ (centre(), juce::Colour (SvgButton::disabledColour));
    EXPECT_EQ (coloured.getTooltip(), "tip");

    // Back to enabled and untoggled at a larger size, so the snapshot shows the normal state.
    coloured.setEnabled (true);
    coloured.setToggleState (false, juce::dontSendNotification);
    coloured.setSize (100, 100);
    testsupport::saveSnapshot (coloured, "SvgButton");
}
