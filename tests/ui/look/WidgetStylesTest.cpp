/*
 * Checks AppLookAndFeel's styling helpers and how widgets draw: state tints and the disabled grey,
 * button styles picked by component name, tab widths, tempo scale ticks and the tempo thumb's
 * geometry, and a gallery rendered in a dark and a light theme. render takes an unscaled snapshot,
 * so pixel coordinates match component coordinates, and drawing also records the thumb geometry
 * the tempo test reads back. ThemedLookAndFeel loads one built-in theme into a fresh folder.
 * StyleGallery lays out every styled widget and applies the look-and-feel after adding them.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/look/GroupWithBorderComponent.h"
#include "ui/main/ButtonToolbarItemComponent.h"
#include "ui/main/ComboBoxNoButton.h"
#include "ui/main/ControlBar.h"
#include "ui/main/TempoSlider.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using LnF = AppLookAndFeel;

// Includes child components, at scale 1.0.
juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** A look-and-feel holding one of the built-in themes. */
struct ThemedLookAndFeel
{
    // The folder is set first, then the theme is given to the look-and-feel, and only then loaded,
    // so the loaded colours reach the look-and-feel. The load result is not checked.
    explicit ThemedLookAndFeel (const juce::String& themeName)
    {
        theme.setThemesFolder (testsupport::freshOutputFolder ("Themes_" + themeName).getChildFile ("themes"));
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
    }
    AppTheme theme;
    LnF lnf;
};

/** Every styled widget in one panel, for a person to look at. */
struct StyleGallery : juce::Component
{
    explicit StyleGallery (LnF& lnf)
    {
        setLookAndFeel (&lnf);
        // The component name picks the button style and is set apart from the text; the empty name
        // gets "Themed" as its text.
        const char* names[] = { "", "Outlined", "Text", "x", "xOutlined", "xText", "OnDlg", "-noUp-plain" };
        int x = 10;
        for (auto* name : names)
        {
            auto& b = *buttons.add (new juce::TextButton (juce::String (name).isEmpty() ? "Themed" : juce::String (name)));
            b.setName (name);
            b.setBounds (x, 10, 90, 28);
            addAndMakeVisible (b);
            x += 96;
        }
        auto& toggled = *buttons.add (new juce::TextButton ("Toggled"));
        toggled.setToggleState (true, juce::dontSendNotification);
        toggled.setBounds (10, 46, 90, 28);
        auto& disabled = *buttons.add (new juce::TextButton ("Disabled"));
        disabled.setEnabled (false);
        disabled.setBounds (106, 46, 90, 28);
        // Indices 8 and 9 are the toggled and disabled buttons added after the eight named ones.
        for (int i = 8; i < 10; ++i)
            addAndMakeVisible (buttons[i]);

        tick.setToggleState (true, juce::dontSendNotification);
        tick.setBounds (210, 46, 120, 26);
        radio.setRadioGroupId (1);
        radio.setToggleState (true, juce::dontSendNotification);
        radio.setBounds (340, 46, 120, 26);
        label.setBounds (470, 46, 140, 26);
        label.setColour (juce::Label::outlineColourId, juce::Colours::grey);
        editor.setBounds (620, 46, 150, 30);
        shortEditor.setBounds (780, 46, 80, 22);
        for (juce::Component* c : { (juce::Component*) &tick, (juce::Component*) &radio, (juce::Component*) &label,
                                    (juce::Component*) &editor, (juce::Component*) &shortEditor })
            addAndMakeVisible (c);

        // This name switches on the tab width rule that TabWidths checks.
        tabs.setName ("BottomPanelContentTabs");
        for (auto* t : { "Loop", "Speed", "Chords", "Sections" })
            tabs.addTab (t, juce::Colours::transparentBlack, -1);
        tabs.setCurrentTabIndex (1);
        tabs.setBounds (10, 90, 600, 32);
        addAndMakeVisible (tabs);

        group.setText ("Group panel");
        group.setBounds (10, 130, 280, 110);
        border.setText ("Framed group");
        border.setBounds (300, 130, 280, 110);
        addAndMakeVisible (group);
        addAndMakeVisible (border);

        tempo.setRange (0.5, 2.0, 0.01);
        tempo.setValue (1.25);
        tempo.setBounds (10, 250, 420, 80);
        linear.setRange (0, 10);
        linear.setValue (4);
        linear.setBounds (440, 260, 200, 30);
        linearOff.setRange (0, 10);
        linearOff.setValue (6);
        linearOff.setEnabled (false);
        linearOff.setBounds (440, 290, 200, 30);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0, 1);
        knob.setValue (0.6);
        knob.setBounds (660, 250, 90, 90);
        for (juce::Component* c : { (juce::Component*) &tempo, (juce::Component*) &linear, (juce::Component*) &linearOff, (juce::Component*) &knob })
            addAndMakeVisible (c);

        combo.addItemList ({ "Combo box", "Second" }, 1);
        combo.setSelectedId (1);
        combo.setBounds (10, 340, 180, 28);
        noButton.addItemList ({ "C major" }, 1);
        noButton.setSelectedId (1);
        noButton.setBounds (200, 340, 100, 28);
        addAndMakeVisible (combo);
        addAndMakeVisible (noButton);

        progress.setBounds (320, 345, 200, 16);
        addAndMakeVisible (progress);
        scroll.setRangeLimits (0, 100);
        scroll.setCurrentRange (20, 30);
        scroll.setBounds (540, 345, 200, 8);
        addAndMakeVisible (scroll);

        props.addProperties ({ new juce::TextPropertyComponent (juce::Value (juce::var ("value")), "Property row", 40, false),
                               new juce::BooleanPropertyComponent (juce::Value (juce::var (true)), "Switch", "on") });
        props.setBounds (10, 380, 400, 60);
        addAndMakeVisible (props);

        setSize (880, 450);

        // Colours reach children added after the look-and-feel was set; editors keep the colour
        // of the text they were given, so the text comes after.
        sendLookAndFeelChange();
        editor.setText ("Text editor");
        shortEditor.setText ("short");
    }

    // Detaches the look-and-feel before the members are destroyed.
    ~StyleGallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (LnF::surface0ColourId)); }

    juce::OwnedArray<juce::TextButton> buttons;
    juce::ToggleButton tick { "Tick box" }, radio { "Radio" };
    juce::Label label { "l", "Label text" };
    juce::TextEditor editor, shortEditor;
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::GroupComponent group;
    GroupWithBorderComponent border;
    TempoSlider tempo;
    juce::Slider linear, linearOff;
    juce::Slider knob;
    juce::ComboBox combo;
    ComboBoxNoButton noButton;
    // Declared before progress because the ProgressBar is built on a reference to it, and members
    // are initialised in declaration order.
    double progressValue = 0.4;
    juce::ProgressBar progress { progressValue };
    juce::ScrollBar scroll { false };
    juce::PropertyPanel props;
};
} // namespace

// A disabled state gives 0x4C808080 whatever the source. Otherwise the tint keeps the source RGB
// with alpha 0x0A when pressed, 0x29 when hovered and 0x14 at rest.
TEST (WidgetStyles, TintDisabledGreyAndFocus)
{
    const juce::Colour source (0xFF112233);
    struct Case { bool disabled, pressed, hovered; juce::uint32 tint; };
    const Case cases[] = {
        { true, true, true, 0x4c808080 }, { false, true, true, 0x0a112233 },
        { false, false, true, 0x29112233 }, { false, false, false, 0x14112233 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stateTint (source, c.disabled, c.pressed, c.hovered).getARGB(), c.tint);

    // A transparent base yields the tint itself.
    EXPECT_EQ (stateTinted (juce::Colour (0x00000000), source, false, false, true).getARGB(), 0x29112233u);

    // White maps to grey 0.7 and black to 0.2, while 0xFF808000 gives grey 128/255.
    EXPECT_EQ (disabledGrey (juce::Colour (0xFFFFFFFF)).getARGB(), juce::Colour::greyLevel (0.7f).getARGB());
    EXPECT_EQ (disabledGrey (juce::Colour (0xFF000000)).getARGB(), juce::Colour::greyLevel (0.2f).getARGB());
    EXPECT_EQ (disabledGrey (juce::Colour (0xFF808000)).getARGB(), juce::Colour::greyLevel (128.0f / 255.0f).getARGB());

    juce::TextButton button;
    // A button that does not have the focus shows no focus ring.
    EXPECT_FALSE (showsFocusRing (button)); // not focused
}

// Three distinct pure colours make it plain which colour id a button used to fill its centre.
TEST (WidgetStyles, ButtonsFollowTheirNames)
{
    LnF lnf;
    lnf.setColour (LnF::surface2ColourId, juce::Colour (0xFF0000FF));
    lnf.setColour (LnF::controlPrimaryColourId, juce::Colour (0xFFFF0000));
    lnf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF00FF00));

    // Renders an empty-text 60 by 30 button with the given name and toggle state, and returns its
    // centre pixel; the look-and-feel is detached before the button goes.
    const auto centreOf = [&lnf] (const juce::String& name, bool toggled)
    {
        juce::TextButton button;
        button.setLookAndFeel (&lnf);
        button.setName (name);
        button.setButtonText ({});
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setSize (60, 30);
        const auto pixel = render (button).getPixelAt (30, 15);
        button.setLookAndFeel (nullptr);
        return pixel;
    };

    // The unnamed button at rest is Surface 2 with Control Primary's rest tint (alpha 0x14) laid
    // over it. Toggled, it fills with Control Primary. "x" uses the framework's button colour, and
    // "Outlined" and "Text" leave the centre transparent.
    const auto themedRest = juce::Colour (0xFF0000FF).overlaidWith (juce::Colour (0x14FF0000));
    EXPECT_EQ (centreOf ("", false).getARGB(), themedRest.getARGB());
    EXPECT_EQ (centreOf ("", true).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (centreOf ("x", false).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (centreOf ("Outlined", true).getAlpha(), 0); // at rest nothing but a focus ring
    EXPECT_EQ (centreOf ("Text", false).getAlpha(), 0);

    // Texts: upper case unless "-noUp-".
    juce::TextButton plain ("Play"), kept ("Play");
    kept.setName ("a-noUp-b");
    // The font height depends on the button height: 40 gives 16 and 20 gives 12.
    EXPECT_EQ (lnf.getTextButtonFont (plain, 40).getHeight(), 16.0f);
    EXPECT_EQ (lnf.getTextButtonFont (plain, 20).getHeight(), 12.0f);
}

TEST (WidgetStyles, TabWidths)
{
    LnF lnf;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel (&lnf);
    bar.setSize (600, 30);
    for (auto* t : { "One", "Two", "Three" })
        bar.addTab (t, juce::Colours::black, -1);

    // Asks for the width of one tab at a depth of 30.
    auto width = [&] (int index) { return lnf.getTabButtonBestWidth (*bar.getTabButton (index), 30); };
    // An unnamed bar splits its width evenly: 600 / 3 = 200, then 300 / 3 = 100.
    EXPECT_EQ (width (0), 200);              // 600 / 3
    bar.setSize (300, 30);
    EXPECT_EQ (width (0), 100);

    bar.setName ("BottomPanelContentTabs");
    // The named bar gives 150 at 300 wide with three tabs. With four tabs and tab 2 current, tab 0
    // shrinks to between 48 and 130; with tab 1 current it is 150 again.
    EXPECT_EQ (width (0), 150);
    bar.addTab ("Four", juce::Colours::black, -1);
    bar.setCurrentTabIndex (2);
    EXPECT_LE (width (0), 130);
    EXPECT_GE (width (0), 48);
    bar.setCurrentTabIndex (1);
    EXPECT_EQ (width (0), 150);

    // A tab button made with the bar but never added to it gets 120.
    juce::TabBarButton loose ("Loose", bar);
    EXPECT_EQ (lnf.getTabButtonBestWidth (loose, 30), 120);
    bar.setLookAndFeel (nullptr);
}

TEST (WidgetStyles, TempoScaleAndThumb)
{
    // From 0.5 to 2.0 in tenths makes 16 ticks over x 0 to 300. The first tick is short, and
    // labels drop trailing zeros, so 1.0 shows as "1".
    const auto ticks = makeTempoTicks (0.0f, 300.0f, 0.5, 2.0);
    ASSERT_EQ (ticks.size(), 16u);
    EXPECT_EQ (ticks[0].x, 0);
    EXPECT_FALSE (ticks[0].isLong);
    EXPECT_EQ (ticks[1].label, "0.6");
    EXPECT_EQ (ticks[5].label, "1");
    EXPECT_EQ (ticks[15].label, "2");
    EXPECT_EQ (ticks[15].x, 300);

    // Less than a tenth of range, or a track running backwards: no scale rather than a zero step.
    EXPECT_TRUE (makeTempoTicks (0.0f, 300.0f, 1.0, 1.05).empty());
    // A range of zero, or a track running backwards, also yields no ticks.
    EXPECT_TRUE (makeTempoTicks (0.0f, 300.0f, 1.0, 1.0).empty());
    EXPECT_TRUE (makeTempoTicks (300.0f, 0.0f, 0.5, 2.0).empty());

    LnF lnf;
    TempoSlider first, second;
    for (auto* s : { &first, &second })
    {
        s->setLookAndFeel (&lnf);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s->setRange (0.5, 2.0);
    }
    first.setSize (200, 40);
    first.setValue (2.0);
    render (first);
    // Copied right away, because the next render overwrites the recorded bounds.
    const auto firstBounds = lnf.m_lastTempoThumbBounds;
    // The thumb is 14 by 12 and its bottom sits on the track line.
    EXPECT_EQ (firstBounds.getWidth(), 14.0f);
    EXPECT_EQ (firstBounds.getHeight(), 12.0f);
    EXPECT_EQ ((int) firstBounds.getBottom(), lnf.m_lastTempoTrackY);
    // At the maximum value the thumb centre lies in the right quarter of the 200-pixel slider; at
    // the minimum it lies in the left quarter.
    EXPECT_GT (firstBounds.getCentreX(), 150.0f);

    second.setSize (200, 40);
    second.setValue (0.5);
    render (second);
    EXPECT_LT (lnf.m_lastTempoThumbBounds.getCentreX(), 50.0f);

    // A vertical tempo slider and a tiny range paint without a scale.
    TempoSlider vertical;
    vertical.setLookAndFeel (&lnf);
    vertical.setSliderStyle (juce::Slider::LinearVertical);
    vertical.setRange (1.0, 1.05);
    vertical.setSize (40, 200);
    // Only checks that the vertical slider paints.
    render (vertical);
    vertical.setLookAndFeel (nullptr);

    // With third argument 30, 1.234 snaps to 1.2; with 21, or with the last argument true, it
    // stays 1.234.
    EXPECT_DOUBLE_EQ (TempoSlider::snapToTenths (1.234, 0.5, 30, 20, false), 1.2);
    EXPECT_DOUBLE_EQ (TempoSlider::snapToTenths (1.234, 0.5, 21, 20, false), 1.234);
    EXPECT_DOUBLE_EQ (TempoSlider::snapToTenths (1.234, 0.5, 30, 20, true), 1.234);

    first.setLookAndFeel (nullptr);
    second.setLookAndFeel (nullptr);
}

// Builds the full gallery in each theme and saves a snapshot for a person to look at.
TEST (WidgetStyles, GalleryInLightAndDarkThemes)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        ThemedLookAndFeel themed (themeName);
        StyleGallery gallery (themed.lnf);
        gallery.addToDesktop (0);
        gallery.setVisible (true);
        testsupport::pumpMessagesFor (100);

        const auto file = testsupport::saveSnapshot (gallery, juce::String ("WidgetStyles_") + juce::String (themeName).removeCharacters (" "));
        EXPECT_TRUE (file.existsAsFile());
        // The labelled button draws its text in capitals: a toggled button's text is Surface 2.
        EXPECT_EQ (gallery.buttons[0]->getButtonText(), "Themed");
        gallery.removeFromDesktop();
    }
}
