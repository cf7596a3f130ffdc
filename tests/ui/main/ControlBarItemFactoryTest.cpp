/*
 * Checks ControlBarItemFactory, which builds control-bar toolbar items from the application's
 * command manager and DSP model. The tests fix the palette and each toolbar's default layout by
 * id. They also fix which ids yield which component types and names, and the buttons' dimming,
 * sizes, connected edges and tooltips. They check the snap chooser's table from choice text to
 * item id and how ButtonToolbarItemComponent recolours its two icons when its look-and-feel
 * changes. A last test renders every item on two toolbars into one snapshot.
 */
#include "ui/main/ControlBarItemFactory.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/main/ButtonToolbarItemComponent.h"
#include "ui/main/ComboBoxToolbarItem.h"
#include "ui/main/MasterVolumeMeterSlider.h"
#include "ui/main/PitchControlToolbarItem.h"
#include "ui/main/TempoSliderToolbarItem.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Copies into a std::vector so gtest can compare and print the whole sequence.
std::vector<int> toVector (const juce::Array<int>& ids)
{
    return { ids.begin(), ids.end() };
}

/** An image of one white path, as the built-in icons are drawn. */
std::unique_ptr<juce::DrawablePath> whiteImage()
{
    auto image = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    image->setPath (p);
    image->setFill (juce::Colours::white);
    return image;
}
} // namespace

class ItemFactory : public ::testing::Test
{
protected:
    testsupport::ScopedApp scoped;
    // Members initialise in declaration order. The app therefore exists before this reference
    // binds, and factory receives its live command manager and model.
    TheApp& app = *scoped.app;
    ControlBarItemFactory factory { app.m_commandManager, app.m_dspModel };
};

TEST_F (ItemFactory, ListsThePaletteAndTheDefaultsOfEachToolbar)
{
    juce::Array<int> all;
    factory.getAllToolbarItemIds (all);
    // The negative ids are JUCE's separator bar (-1), spacer (-2) and flexible spacer (-3).
    EXPECT_EQ (toVector (all), (std::vector<int> { 9, 10, 28, 30, 11, 12, 13, 14, 15, 16, 23, 19, 20, 18, 17, 29, 8, 21, 22, 24,
                                                  25, 3, -1, -2, -3 }));

    struct Case { int index; std::vector<int> ids; };
    // Index 0 is the left toolbar and 1 the right. Any other index, including -1, gives an empty
    // set.
    const Case cases[] = {
        { 0, { -2, 3, -3, 9, 10, 28, 30, -3, 11, -2, 12, 13, -2, 14, 15, -3, 16, 23, -3 } },
        { 1, { -3, 24, 25, -3, 17, 29, -3, 18, -3, 22, 21, -3 } },
        { 2, {} },
        { -1, {} },
    };
    for (const auto& c : cases)
    {
        juce::Array<int> ids;
        factory.setToolbarIndex (c.index);
        factory.getDefaultItemSet (ids);
        EXPECT_EQ (toVector (ids), c.ids) << c.index;
    }
}

TEST_F (ItemFactory, MakesEveryListedItemAndNothingElse)
{
    juce::Array<int> all;
    factory.getAllToolbarItemIds (all);
    for (auto id : all)
    {
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (id));
        // Only positive ids are built here. The negative spacer ids yield null, because a JUCE
        // Toolbar makes those itself.
        EXPECT_EQ (item != nullptr, id > 0) << id;
        if (item != nullptr)
        {
            EXPECT_EQ (item->getItemId(), id);
        }
    }

    // Ids that are not in the palette, such as 0 and 99, also yield null.
    for (auto id : { 0, 1, 2, 4, 26, 27, 31, 99 })
        EXPECT_EQ (std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (id)), nullptr) << id;

    struct Case { int id; const char* name; bool isButton; };
    for (auto c : { Case { 8, "logo", true }, Case { 17, "snap to", false }, Case { 18, "Master Volume", false },
                    Case { 19, "tempo scale", false }, Case { 20, "semi-tones", false }, Case { 30, "", true },
                    Case { 28, "count-in", true }, Case { 24, "wave", true } })
    {
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (c.id));
        // Item 30 has no text. Items 17 to 20 have text but are not ButtonToolbarItemComponents.
        EXPECT_EQ (item->getButtonText(), c.name) << c.id;
        EXPECT_EQ (dynamic_cast<ButtonToolbarItemComponent*> (item.get()) != nullptr, c.isButton) << c.id;
    }
    EXPECT_NE (dynamic_cast<MasterVolumeMeterSlider*> (std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (18)).get()), nullptr);
    EXPECT_NE (dynamic_cast<TempoSliderToolbarItem*> (std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (19)).get()), nullptr);
    EXPECT_NE (dynamic_cast<PitchControlToolbarItem*> (std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (20)).get()), nullptr);
}

TEST_F (ItemFactory, ButtonsGetTheirDimSizeEdgesAndTooltips)
{
    struct Case { int id; float dim; int size; int edges; const char* tooltip; };
    // dim is the toggled-icon darkening. Pairs 28/30 and 24/25 share connected edges so each pair
    // draws as one group, and 25 joins on both sides.
    const Case cases[] = {
        { 9, 0.0f, 36, 0, nullptr },       // play/pause shows its state by picture
        { 21, 0.0f, 36, 0, nullptr },
        { 22, 0.0f, 36, 0, nullptr },
        { 23, 0.0f, 36, 0, nullptr },
        { 3, 0.0f, 36, 0, nullptr },       // one picture only
        { 16, 0.05f, 36, 0, nullptr },
        { 29, 0.05f, 36, 0, nullptr },
        { 28, 0.05f, 36, juce::Button::ConnectedOnRight, nullptr },
        { 30, 0.05f, 18, juce::Button::ConnectedOnLeft, "Edit Count-in options" },
        { 24, 0.05f, 36, juce::Button::ConnectedOnRight, "Show the Waveform view [F1]" },
        { 25, 0.05f, 36, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, "Show the Mixer/Stems view [F2]" },
    };

    const auto onControlBar = app.m_lookAndFeel.findColour (AppLookAndFeel::onControlBarColourId);
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (c.id));
        auto* button = dynamic_cast<ButtonToolbarItemComponent*> (item.get());
        ASSERT_NE (button, nullptr) << c.id;
        EXPECT_FLOAT_EQ (button->getToggledIconDarkening(), c.dim) << c.id;
        EXPECT_EQ (button->getIconColour(), onControlBar) << c.id;
        EXPECT_EQ (button->getConnectedEdgeFlags(), c.edges) << c.id;
        EXPECT_FALSE (button->getWantsKeyboardFocus()) << c.id;
        int preferred = 0, minimum = 0, maximum = 0;
        // 46 is the toolbar depth and false means horizontal. Preferred and maximum are equal, so
        // buttons never stretch beyond their size.
        EXPECT_TRUE (button->getToolbarItemSizes (46, false, preferred, minimum, maximum));
        EXPECT_EQ (preferred, c.size) << c.id;
        EXPECT_EQ (maximum, c.size) << c.id;
        if (c.tooltip != nullptr)
        {
            EXPECT_EQ (button->getTooltip(), c.tooltip) << c.id;
        }
    }
}

TEST_F (ItemFactory, SnapChooserMapsEachChoiceToItsSnappingValue)
{
    std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (ControlBarItemFactory::snapId));
    auto* combo = dynamic_cast<ComboBoxToolbarItem*> (item.get());
    ASSERT_NE (combo, nullptr);
    auto& box = combo->getComboBox();

    struct Case { const char* text; int id; };
    // A choice's item id is its snapping value plus one, so "None" (id 1) is value 0. The table
    // follows menu order, which places "Bar if close" last even though its id is 6.
    const Case cases[] = { { "None", 1 }, { "Auto", 2 }, { "Bar", 3 }, { "Half note", 4 }, { "Beat", 5 }, { "1/8", 9 },
                           { "1/16", 10 }, { "1/32", 11 }, { "1/64", 12 }, { "1/128", 13 }, { "1/2 Triplet", 14 },
                           { "1/4 Triplet", 15 }, { "1/8 Triplet", 16 }, { "1/16 Triplet", 17 }, { "1/32 Triplet", 18 },
                           { "1/64 Triplet", 19 }, { "Bar if close", 6 } };
    ASSERT_EQ (box.getNumItems(), (int) std::size (cases));
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), cases[i].text);
        EXPECT_EQ (box.getItemId (i), cases[i].id) << cases[i].text;
    }
    EXPECT_EQ (box.indexOfItemId (7), -1); // snapping values 6 and 7 have no choice
    EXPECT_EQ (box.indexOfItemId (8), -1);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTooltip(), "Set Snapping");
    EXPECT_EQ (box.getName(), "toolbarCombo");

    int preferred = 0, minimum = 0, maximum = 0;
    // The chooser gives no sizes for a vertical toolbar. Horizontally it prefers 60 px and can
    // shrink to 30.
    EXPECT_FALSE (combo->getToolbarItemSizes (46, true, preferred, minimum, maximum));
    EXPECT_TRUE (combo->getToolbarItemSizes (46, false, preferred, minimum, maximum));
    EXPECT_EQ (std::make_tuple (preferred, minimum, maximum), std::make_tuple (60, 30, 60));

    struct Area { juce::Rectangle<int> area; juce::Rectangle<int> box; };
    // Both cases fit a box inset 1 px on each side, at most 22 px tall and centred vertically. A
    // 30 px high area gives height 22 at y 4, and a 20 px one gives height 18 at y 1.
    for (auto a : { Area { { 0, 0, 60, 30 }, { 1, 4, 58, 22 } }, Area { { 10, 0, 40, 20 }, { 11, 1, 38, 18 } } })
    {
        combo->contentAreaChanged (a.area);
        EXPECT_EQ (box.getBounds(), a.box) << a.area.toString();
    }
}

TEST (ButtonToolbarItem, IconColourKeepsTheDimAcrossLookAndFeelChanges)
{
    auto normal = whiteImage(), toggled = whiteImage();
    auto* normalImage = normal.get();
    auto* toggledImage = toggled.get();
    // The button takes ownership of both images. The raw pointers kept above let the test read
    // their fills afterwards.
    ButtonToolbarItemComponent button (16, "loop", std::move (normal), std::move (toggled));

    const auto fillOf = [] (juce::DrawablePath* image) { return image->getFill().colour; };
    const juce::Colour red (0xffc80000), green (0xff00a000), blue (0xff0000f0);
    const auto dimmed = [] (juce::Colour c) { return ButtonToolbarItemComponent::scaled (c, 1.0f / 1.05f); };
    // Scaling multiplies the colour channels, truncating, and keeps alpha: 0xff * 0.5 gives 0x7f,
    // 0x64 gives 0x32, 0x01 gives 0x00, and alpha 0x80 stays.
    EXPECT_EQ (ButtonToolbarItemComponent::scaled (juce::Colour (0x80ff6401), 0.5f), juce::Colour (0x807f3200));

    // A darkening of 0.05 draws the normal icon at the colour scaled by 1 / 1.05, and the toggled
    // icon at full colour.
    button.setIconColour (red, 0.05f);
    EXPECT_EQ (fillOf (normalImage), dimmed (red));
    EXPECT_EQ (fillOf (toggledImage), red);

    AppLookAndFeel themed;
    themed.setColour (AppLookAndFeel::onControlBarColourId, green);
    // A new look-and-feel supplies onControlBarColourId as the icon colour but keeps the darkening
    // set last.
    button.setLookAndFeel (&themed);
    EXPECT_EQ (button.getIconColour(), green);
    EXPECT_FLOAT_EQ (button.getToggledIconDarkening(), 0.05f);
    EXPECT_EQ (fillOf (normalImage), dimmed (green));
    EXPECT_EQ (fillOf (toggledImage), green);

    // Without the colour the icons go transparent rather than keep a stale theme.
    juce::LookAndFeel_V4 plain;
    button.setLookAndFeel (&plain);
    EXPECT_EQ (fillOf (toggledImage), juce::Colours::transparentBlack);
    EXPECT_EQ (fillOf (normalImage), dimmed (juce::Colours::transparentBlack));

    // With no look-and-feel, an explicit setIconColour applies. A darkening of 0 leaves both icons
    // the same.
    button.setLookAndFeel (nullptr);
    button.setIconColour (blue, 0.0f);
    EXPECT_EQ (fillOf (normalImage), blue);
    EXPECT_EQ (fillOf (toggledImage), blue);
}

TEST_F (ItemFactory, SnapshotOfEveryItem)
{
    // The default look-and-feel is set before any component exists. It is cleared only after the
    // inner block has destroyed all of them.
    juce::LookAndFeel::setDefaultLookAndFeel (&app.m_lookAndFeel);
    {
        juce::Component strip;
        strip.setSize (1400, 100);
        juce::Toolbar first, second;
        for (auto* t : { &first, &second })
        {
            t->setStyle (juce::Toolbar::iconsWithText);
            strip.addAndMakeVisible (*t);
        }
        // The items are split over two toolbars so all of them, with separators and spacers, fit
        // the strip.
        for (auto id : { 8, 3, 9, 10, 28, 30, 11, 12, 13, 14, 15, 16, 23, 19, 20 })
            first.addItem (factory, id);
        for (auto id : { 24, 25, -1, 17, 29, -2, 18, -3, 22, 21 })
            second.addItem (factory, id);
        first.setBounds (0, 2, 1400, 46);
        second.setBounds (0, 52, 700, 46);

        app.m_dspModel.speed = 0.75f;
        app.m_dspModel.SetTuning (0, -2, 0);
        app.m_dspModel.masterVolume = 0.6f;
        // Feeds the volume meter six identical ticks before the snapshot.
        for (int i = 0; i < second.getNumItems(); ++i)
            if (auto* meter = dynamic_cast<MasterVolumeMeterSlider*> (second.getItemComponent (i)))
                for (int tick = 0; tick < 6; ++tick)
                    meter->getSlider().tick ({ 0.5f, 1.02f, 0.3f, 0.7f, 1 });

        testsupport::pumpMessagesFor (50); // the sliders hear the model asynchronously
        juce::DocumentWindow window ("Items", app.m_lookAndFeel.findColour (AppLookAndFeel::controlBarSurfaceColourId), 0, true);
        // The window only borrows strip, which the inner block owns. clearContentComponent
        // detaches strip before either one is destroyed.
        window.setContentNonOwned (&strip, true);
        window.setVisible (true);
        testsupport::saveSnapshot (strip, "ControlBarItems");
        window.setVisible (false);
        window.clearContentComponent();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
