#include "ui/main/ControlBarItemFactory.h"

#include "models/DspDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/ButtonToolbarItemComponent.h"
#include "ui/main/ComboBoxToolbarItem.h"

namespace
{
struct ItemInfo
{
    int id;
    const char* name;
    int commandId;
    const char* tooltip;
    bool hasToggledIcon;
};

constexpr ItemInfo itemInfos[] = {
    { 3, "save", 0x100003, "Save the song", false },
    { 9, "play", 0x300030, "Start playing audio from current position", true },
    { 10, "last", 0x300031, "Start playing audio from last position", false },
    { 11, "begin", 0x300035, "Rewind to the beginning of the track", false },
    { 12, "prev", 0x300041, "Goto the previous section", false },
    { 13, "next", 0x300040, "Goto the next section", false },
    { 14, "prev", 0x300039, "Goto the previous bar", false },
    { 15, "next", 0x300038, "Goto the next bar", false },
    { 28, "count-in", 0x300103, "Toggle displaying a Count-in prior to starting to play", true },
    { 30, "", 0, "Edit Count-in options", true },
    { 16, "loop", 0x300050, "Loop the audio over selected area", true },
    { 23, "space", 0x301904, "Toggle the spacebar action: play from current or play from last", true },
    { 21, "side", 0x200004, "Toggle showing of the side panel", true },
    { 22, "bottom", 0x200006, "Toggle showing of the bottom panel", true },
    { 29, "grid", 0x300110, "", true },
    { 24, "wave", 0, "Show the Waveform view [F1]", true },
    { 25, "mixer", 0, "Show the Mixer/Stems view [F2]", true },
};

constexpr int showWaveformCommand = 0x200014;
constexpr int showStemsCommand = 0x200015;

juce::Path triangle (float x0, float y0, float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.addTriangle (x0, y0, x1, y1, x2, y2);
    return p;
}

/** The item's icon on a 24 x 24 grid, in white, which the button recolours. */
std::unique_ptr<juce::Drawable> makeIcon (int id, bool toggled)
{
    juce::Path fill, stroke;

    switch (id)
    {
        case 3:
            fill.addRoundedRectangle (4.0f, 4.0f, 16.0f, 16.0f, 2.0f);
            fill.addRectangle (8.0f, 4.0f, 8.0f, 5.0f);
            fill.addRectangle (7.0f, 13.0f, 10.0f, 6.0f);
            fill.setUsingNonZeroWinding (false);
            break;
        case 9:
            if (toggled)
            {
                fill.addRectangle (6.0f, 4.0f, 4.0f, 16.0f);
                fill.addRectangle (14.0f, 4.0f, 4.0f, 16.0f);
            }
            else
                fill = triangle (6.0f, 4.0f, 20.0f, 12.0f, 6.0f, 20.0f);
            break;
        case 10:
            fill.addRectangle (4.0f, 4.0f, 3.0f, 16.0f);
            fill.addPath (triangle (9.0f, 4.0f, 21.0f, 12.0f, 9.0f, 20.0f));
            break;
        case 11:
            fill.addRectangle (4.0f, 4.0f, 3.0f, 16.0f);
            fill.addPath (triangle (20.0f, 4.0f, 8.0f, 12.0f, 20.0f, 20.0f));
            break;
        case 12:
            fill = triangle (12.0f, 5.0f, 3.0f, 12.0f, 12.0f, 19.0f);
            fill.addPath (triangle (21.0f, 5.0f, 12.0f, 12.0f, 21.0f, 19.0f));
            break;
        case 13:
            fill = triangle (3.0f, 5.0f, 12.0f, 12.0f, 3.0f, 19.0f);
            fill.addPath (triangle (12.0f, 5.0f, 21.0f, 12.0f, 12.0f, 19.0f));
            break;
        case 14:
            fill.addRectangle (5.0f, 5.0f, 2.0f, 14.0f);
            fill.addPath (triangle (18.0f, 5.0f, 9.0f, 12.0f, 18.0f, 19.0f));
            break;
        case 15:
            fill.addRectangle (17.0f, 5.0f, 2.0f, 14.0f);
            fill.addPath (triangle (6.0f, 5.0f, 15.0f, 12.0f, 6.0f, 19.0f));
            break;
        case 16:
            stroke.addCentredArc (12.0f, 12.0f, 7.0f, 7.0f, 0.0f, 0.4f, 5.8f, true);
            fill = triangle (12.0f, 1.0f, 17.0f, 5.0f, 12.0f, 9.0f);
            break;
        case 21:
            stroke.addRoundedRectangle (3.0f, 5.0f, 18.0f, 14.0f, 2.0f);
            if (toggled)
                fill.addRectangle (14.0f, 5.0f, 7.0f, 14.0f);
            else
                stroke.addRectangle (14.0f, 5.0f, 0.5f, 14.0f);
            break;
        case 22:
            stroke.addRoundedRectangle (3.0f, 5.0f, 18.0f, 14.0f, 2.0f);
            if (toggled)
                fill.addRectangle (3.0f, 13.0f, 18.0f, 6.0f);
            else
                stroke.addRectangle (3.0f, 13.0f, 18.0f, 0.5f);
            break;
        case 23:
            stroke.addRoundedRectangle (2.0f, 8.0f, 20.0f, 8.0f, 2.0f);
            fill = toggled ? triangle (9.0f, 10.0f, 15.0f, 12.0f, 9.0f, 14.0f) : juce::Path();
            if (! toggled)
                fill.addRectangle (8.0f, 11.0f, 8.0f, 2.0f);
            break;
        case 24:
            for (int i = 0; i < 9; ++i)
            {
                const auto h = 3.0f + 12.0f * std::abs (std::sin ((float) i * 0.8f));
                fill.addRectangle (3.0f + 2.0f * (float) i, 12.0f - h / 2.0f, 1.2f, h);
            }
            break;
        case 25:
            for (int i = 0; i < 3; ++i)
            {
                fill.addRectangle (5.0f + 6.0f * (float) i, 4.0f, 1.5f, 16.0f);
                fill.addRectangle (3.0f + 6.0f * (float) i, 6.0f + 4.0f * (float) i, 5.5f, 3.0f);
            }
            break;
        case 28:
            stroke.addEllipse (4.0f, 4.0f, 16.0f, 16.0f);
            fill.addRectangle (11.0f, 7.0f, 2.0f, 6.0f);
            fill.addRectangle (11.0f, 11.0f, 5.0f, 2.0f);
            break;
        case 29:
            for (int i = 0; i < 4; ++i)
            {
                fill.addRectangle (4.0f + 5.0f * (float) i, 4.0f, 1.0f, 16.0f);
                fill.addRectangle (4.0f, 4.0f + 5.0f * (float) i, 16.0f, 1.0f);
            }
            break;
        case 30:
            fill = triangle (7.0f, 10.0f, 17.0f, 10.0f, 12.0f, 15.0f);
            break;
        default:
            break;
    }

    auto group = std::make_unique<juce::DrawableComposite>();

    if (! fill.isEmpty())
    {
        auto shape = std::make_unique<juce::DrawablePath>();
        shape->setPath (fill);
        shape->setFill (juce::Colours::white);
        group->addAndMakeVisible (shape.release());
    }

    if (! stroke.isEmpty())
    {
        auto outline = std::make_unique<juce::DrawablePath>();
        outline->setPath (stroke);
        outline->setFill (juce::Colours::transparentWhite);
        outline->setStrokeFill (juce::Colours::white);
        outline->setStrokeType (juce::PathStrokeType (1.5f));
        group->addAndMakeVisible (outline.release());
    }

    group->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 24.0f, 24.0f));
    return group;
}
} // namespace

ControlBarItemFactory::ControlBarItemFactory (juce::ApplicationCommandManager& commandManager, DspDataModel& dsp)
    : m_commandManager (commandManager),
      m_dsp (dsp)
{
}

ControlBarItemFactory::~ControlBarItemFactory() = default;

void ControlBarItemFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    for (auto id : { 9, 10, 28, 30, 11, 12, 13, 14, 15, 16, 23, 17, 29, 21, 22, 24, 25, 3, -1, -2, -3 })
        ids.add (id);
}

void ControlBarItemFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    if (m_toolbarIndex == 0)
        ids.addArray ({ -2, 3, -3, 9, 10, 28, 30, -3, 11, -2, 12, 13, -2, 14, 15, -3, 16, 23, -3 });
    else if (m_toolbarIndex == 1)
        ids.addArray ({ -3, 24, 25, -3, 17, 29, -3, 18, -3, 22, 21, -3 });
}

void ControlBarItemFactory::addSnapChoices (juce::ComboBox& box)
{
    struct Choice { const char* text; int value; };
    constexpr Choice choices[] = { { "None", 0 }, { "Auto", 1 }, { "Bar", 2 }, { "Half note", 3 }, { "Beat", 4 },
                                   { "1/8", 8 }, { "1/16", 9 }, { "1/32", 10 }, { "1/64", 11 }, { "1/128", 12 },
                                   { "1/2 Triplet", 13 }, { "1/4 Triplet", 14 }, { "1/8 Triplet", 15 },
                                   { "1/16 Triplet", 16 }, { "1/32 Triplet", 17 }, { "1/64 Triplet", 18 },
                                   { "Bar if close", 5 } };
    for (const auto& c : choices)
        box.addItem (c.text, c.value + 1);
}

juce::ToolbarItemComponent* ControlBarItemFactory::createItem (int itemId)
{
    if (itemId == snapId)
    {
        auto* item = new ComboBoxToolbarItem (snapId, "snap to", 60, 30, 60);
        auto& box = item->getComboBox();
        item->setWantsKeyboardFocus (false);
        box.setWantsKeyboardFocus (false);
        box.setTooltip ("Set Snapping");
        addSnapChoices (box);
        return item;
    }

    const auto* info = std::find_if (std::begin (itemInfos), std::end (itemInfos), [itemId] (const ItemInfo& i) { return i.id == itemId; });
    if (info == std::end (itemInfos))
        return nullptr; // the master volume meter and the other items are not made here

    auto* button = new ButtonToolbarItemComponent (itemId, info->name, makeIcon (itemId, false),
                                                   info->hasToggledIcon ? makeIcon (itemId, true) : nullptr);
    const auto iconColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (AppLookAndFeel::onControlBarColourId);
    const bool dims = info->hasToggledIcon && itemId != 9 && itemId != 21 && itemId != 22 && itemId != 23;
    button->setIconColour (iconColour, dims ? 0.05f : 0.0f);
    button->setWantsKeyboardFocus (false);

    if (info->commandId != 0)
        button->setCommandToTrigger (&m_commandManager, info->commandId, true);
    else
        button->setTooltip (info->tooltip);

    if (itemId == waveformViewId || itemId == mixerViewId)
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (34567);
        button->setConnectedEdges (itemId == waveformViewId ? juce::Button::ConnectedOnRight
                                                            : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        const auto command = itemId == waveformViewId ? showWaveformCommand : showStemsCommand;
        button->onClick = [this, button, command]
        {
            if (button->getToggleState())
                m_commandManager.invokeDirectly (command, true);
        };
    }
    else if (itemId == countInId)
        button->setConnectedEdges (juce::Button::ConnectedOnRight);
    else if (itemId == countInOptionsId)
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft);
        button->setFixedSize (18);
    }

    return button;
}
