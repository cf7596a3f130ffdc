/*
 * Creates every item of the control bar's two toolbars. Icon buttons come from the itemInfos
 * table: their SVG text is parsed into drawables, recoloured to the theme's icon colour with a dim
 * amount chosen by dimAmountFor, and bound to an application command or, for the two view buttons,
 * to a radio group whose click invokes a command. The remaining ids are handled in createItem's
 * switch: logo, snap chooser, master volume, tempo and pitch. getDefaultItemSet returns a
 * different id list depending on the toolbar index set last, so the owner sets that index before
 * filling each toolbar.
 */
#include "ui/main/ControlBarItemFactory.h"

#include "app/TheApp.h"
#include "models/DspDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/ButtonToolbarItemComponent.h"
#include "ui/main/ComboBoxToolbarItem.h"
#include "ui/main/MainCommandIDs.h"
#include "ui/main/MasterVolumeMeterSlider.h"
#include "ui/main/PitchControlToolbarItem.h"
#include "ui/main/TempoSliderToolbarItem.h"

#include <BinaryData.h>

namespace
{
// The icons, drawn in white on a 24 x 24 grid; the buttons recolour the white to the theme's colour.
#define QV_ICON(body) "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">" body "</svg>"
// Every filled shape uses exactly white, because a button starts with white as its icon colour and
// replaceColour changes only exact matches.
#define QV_FILL " fill=\"#ffffff\""
// Outline shapes carry the same white on their stroke and have no fill, so they are recoloured the
// same way.
#define QV_STROKE " fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\""

// The even-odd rule makes the inner subpaths holes in the outer shape.
constexpr const char* saveIcon = QV_ICON ("<path" QV_FILL " fill-rule=\"evenodd\" d=\"M6 4h10l4 4v10a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z"
                                          "M8 4v5h8V4zM7 13v6h10v-6z\"/>");
constexpr const char* playIcon = QV_ICON ("<path" QV_FILL " d=\"M6 4l14 8-14 8z\"/>");
constexpr const char* pauseIcon = QV_ICON ("<path" QV_FILL " d=\"M6 4h4v16H6zM14 4h4v16h-4z\"/>");
constexpr const char* playFromLastIcon = QV_ICON ("<path" QV_FILL " d=\"M4 4h3v16H4zM9 4l12 8-12 8z\"/>");
constexpr const char* beginIcon = QV_ICON ("<path" QV_FILL " d=\"M4 4h3v16H4zM20 4L8 12l12 8z\"/>");
constexpr const char* previousSectionIcon = QV_ICON ("<path" QV_FILL " d=\"M12 5L3 12l9 7zM21 5l-9 7 9 7z\"/>");
constexpr const char* nextSectionIcon = QV_ICON ("<path" QV_FILL " d=\"M3 5l9 7-9 7zM12 5l9 7-9 7z\"/>");
constexpr const char* previousBarIcon = QV_ICON ("<path" QV_FILL " d=\"M5 5h2v14H5zM18 5l-9 7 9 7z\"/>");
constexpr const char* nextBarIcon = QV_ICON ("<path" QV_FILL " d=\"M17 5h2v14h-2zM6 5l9 7-9 7z\"/>");
constexpr const char* countInIcon = QV_ICON ("<circle cx=\"12\" cy=\"12\" r=\"8\"" QV_STROKE "/><path" QV_FILL " d=\"M11 7h2v4h3v2h-5z\"/>");
constexpr const char* countInOptionsIcon = QV_ICON ("<path" QV_FILL " d=\"M7 10h10l-5 5z\"/>");
constexpr const char* loopIcon = QV_ICON ("<path" QV_STROKE " d=\"M16.5 6.6A7 7 0 1 1 8 5.4\"/><path" QV_FILL " d=\"M12 1l5 4-5 4z\"/>");
constexpr const char* playFromCurrentIcon = QV_ICON ("<rect x=\"2\" y=\"8\" width=\"20\" height=\"8\" rx=\"2\"" QV_STROKE "/>"
                                                     "<path" QV_FILL " d=\"M8 11h8v2H8z\"/>");
constexpr const char* spacePlayFromLastIcon = QV_ICON ("<rect x=\"2\" y=\"8\" width=\"20\" height=\"8\" rx=\"2\"" QV_STROKE "/>"
                                                       "<path" QV_FILL " d=\"M9 10l6 2-6 2z\"/>");
constexpr const char* sideHiddenIcon = QV_ICON ("<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"" QV_STROKE "/>"
                                                "<path" QV_STROKE " d=\"M14 5v14\"/>");
constexpr const char* sideShownIcon = QV_ICON ("<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"" QV_STROKE "/>"
                                               "<path" QV_FILL " d=\"M14 5h5a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2h-5z\"/>");
constexpr const char* bottomHiddenIcon = QV_ICON ("<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"" QV_STROKE "/>"
                                                  "<path" QV_STROKE " d=\"M3 13h18\"/>");
constexpr const char* bottomShownIcon = QV_ICON ("<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"" QV_STROKE "/>"
                                                 "<path" QV_FILL " d=\"M3 13h18v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z\"/>");
constexpr const char* gridIcon = QV_ICON ("<path" QV_STROKE " d=\"M4 4h16v16H4zM9.3 4v16M14.7 4v16M4 9.3h16M4 14.7h16\"/>");
constexpr const char* waveformIcon = QV_ICON ("<path" QV_STROKE " d=\"M3 10v4M6 6v12M9 8v8M12 3v18M15 7v10M18 9v6M21 11v2\"/>");
constexpr const char* mixerIcon = QV_ICON ("<path" QV_STROKE " d=\"M6 4v16M12 4v16M18 4v16\"/>"
                                           "<path" QV_FILL " d=\"M3.5 12h5v3h-5zM9.5 6h5v3h-5zM15.5 14h5v3h-5z\"/>");

#undef QV_ICON
#undef QV_FILL
#undef QV_STROKE

} // namespace

/** One icon button of the control bar. */
struct ControlBarItemInfo
{
    // The toolbar item id. createItem finds the entry by it, and the bare ids in
    // getAllToolbarItemIds and getDefaultItemSet must match it.
    int id;
    // Passed to the button as its name, which the toolbar can show as text under the icon.
    const char* name;
    // SVG text that parseIcon turns into the button's normal image.
    const char* normalIcon;
    const char* toggledIcon; // null: the button has one image
    int commandId;           // 0: none
    const char* tooltip;     // for the buttons without a command
};

namespace
{
namespace ids = MainCommandIDs;

// Searched linearly by createItem. Entries bound to a command leave the tooltip empty, and entries
// with the same picture for both states get a dimmed normal image from dimAmountFor.
constexpr ControlBarItemInfo itemInfos[] = {
    { 3, "save", saveIcon, nullptr, ids::saveSong, "" },
    { 9, "play", playIcon, pauseIcon, ids::playResume, "" },
    { 10, "last", playFromLastIcon, nullptr, ids::playFromLast, "" },
    { 11, "begin", beginIcon, nullptr, ids::gotoStart, "" },
    { 12, "prev", previousSectionIcon, nullptr, ids::previousSection, "" },
    { 13, "next", nextSectionIcon, nullptr, ids::nextSection, "" },
    { 14, "prev", previousBarIcon, nullptr, ids::previousBar, "" },
    { 15, "next", nextBarIcon, nullptr, ids::nextBar, "" },
    { 28, "count-in", countInIcon, countInIcon, ids::toggleCountIn, "" },
    { 30, "", countInOptionsIcon, countInOptionsIcon, 0, "Edit Count-in options" },
    { 16, "loop", loopIcon, loopIcon, ids::toggleLoop, "" },
    { 23, "space", playFromCurrentIcon, spacePlayFromLastIcon, ids::spacebarAction, "" },
    { 21, "side", sideHiddenIcon, sideShownIcon, ids::sidePanel, "" },
    { 22, "bottom", bottomHiddenIcon, bottomShownIcon, ids::bottomPanel, "" },
    { 29, "grid", gridIcon, gridIcon, ids::toggleGrid, "" },
    { 24, "wave", waveformIcon, waveformIcon, 0, "Show the Waveform view [F1]" },
    { 25, "mixer", mixerIcon, mixerIcon, 0, "Show the Mixer/Stems view [F2]" },
};

// These two commands are not bound to the view buttons with setCommandToTrigger; the buttons'
// onClick handlers invoke them.
constexpr int showWaveformCommand = ids::showWaveform;
constexpr int showStemsCommand = ids::showStems;
// Shared by the waveform and mixer buttons so that turning one on turns the other off.
constexpr int viewRadioGroup = 34567;

std::unique_ptr<juce::Drawable> parseIcon (const char* svg)
{
    // A missing icon, as for single-image buttons, gives a null drawable, which the button accepts
    // for its toggled image.
    if (svg == nullptr)
        return nullptr;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (svg));
    jassert (xml != nullptr);
    // Malformed SVG asserts in debug builds and yields a null image otherwise.
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

/** The program's logo, drawn once into a 32 x 32 image. */
std::unique_ptr<juce::Drawable> makeLogo()
{
    // The image starts cleared to transparent, so a logo that fails to load leaves an empty 32 x
    // 32 picture rather than no image.
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    if (auto logo = juce::Drawable::createFromImageData (BinaryData::quavero_svg, BinaryData::quavero_svgSize))
    {
        juce::Graphics g (image);
        logo->drawWithin (g, { 0.0f, 0.0f, 32.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f);
    }

    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

/** The "On ControlBar" colour of the application's look-and-feel. */
juce::Colour iconColour()
{
    if (auto* app = TheApp::getApp())
        return app->m_lookAndFeel.findColour (AppLookAndFeel::onControlBarColourId);

    // Without an application, the default look-and-feel is asked for the same colour id.
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (AppLookAndFeel::onControlBarColourId);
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
    // The ids offered for these toolbars, in this order; -1, -2 and -3 are JUCE's separator,
    // spacer and flexible spacer ids.
    for (auto id : { 9, 10, 28, 30, 11, 12, 13, 14, 15, 16, 23, 19, 20, 18, 17, 29, 8, 21, 22, 24, 25, 3, -1, -2, -3 })
        ids.add (id);
}

void ControlBarItemFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    // Index 0 gives the left toolbar's set and index 1 the right toolbar's; any other index adds
    // nothing. Flexible spacers (-3) split each set into groups that spread apart as the toolbar
    // widens.
    if (m_toolbarIndex == 0)
        ids.addArray ({ -2, 3, -3, 9, 10, 28, 30, -3, 11, -2, 12, 13, -2, 14, 15, -3, 16, 23, -3 });
    else if (m_toolbarIndex == 1)
        ids.addArray ({ -3, 24, 25, -3, 17, 29, -3, 18, -3, 22, 21, -3 });
}

void ControlBarItemFactory::addSnapChoices (juce::ComboBox& box)
{
    struct Choice { const char* text; int value; };
    // Listed in display order, which is not value order: "Bar if close" has value 5 yet comes
    // last.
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
    // Table entries are matched before the switch below; an id that matches neither gives null.
    const auto* info = std::find_if (std::begin (itemInfos), std::end (itemInfos),
                                     [itemId] (const ControlBarItemInfo& i) { return i.id == itemId; });
    if (info != std::end (itemInfos))
        return createButton (*info);

    switch (itemId)
    {
        case logoId:
            return new ButtonToolbarItemComponent (logoId, "logo", makeLogo(), nullptr);
        case snapId:
            return createSnapItem();
        case masterVolumeId:
            return new MasterVolumeMeterSlider (m_dsp);
        case tempoId:
            return new TempoSliderToolbarItem (m_dsp, "tempo scale");
        case pitchId:
            return new PitchControlToolbarItem (m_dsp, "semi-tones");
        default:
            return nullptr;
    }
}

ComboBoxToolbarItem* ControlBarItemFactory::createSnapItem()
{
    auto* item = new ComboBoxToolbarItem (snapId, "snap to", 60, 30, 60);
    auto& box = item->getComboBox();
    // Neither the item nor the combo box takes keyboard focus when clicked.
    item->setWantsKeyboardFocus (false);
    box.setWantsKeyboardFocus (false);
    box.setJustificationType (juce::Justification::centred);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable ({});
    box.setTooltip ("Set Snapping");
    addSnapChoices (box);
    // Starts on id 1, snapping value 0 ("None"); ControlBar then selects the beats model's current
    // value.
    box.setSelectedId (1, juce::sendNotificationAsync);
    return item;
}

ButtonToolbarItemComponent* ControlBarItemFactory::createButton (const ControlBarItemInfo& info)
{
    const auto itemId = info.id;
    auto* button = new ButtonToolbarItemComponent (itemId, info.name, parseIcon (info.normalIcon), parseIcon (info.toggledIcon));
    // Colours the new images once from the theme; a later look-and-feel change recolours them
    // again through lookAndFeelChanged.
    button->setIconColour (iconColour(), dimAmountFor (itemId, info.toggledIcon != nullptr));
    button->setWantsKeyboardFocus (false);

    // From here on the framework keeps the tooltip, enablement and tick in step with the command.
    if (info.commandId != 0)
        button->setCommandToTrigger (&m_commandManager, info.commandId, true);

    if (itemId == waveformViewId || itemId == mixerViewId)
    {
        // Radio toggling: a click on the button that is off turns it on and turns the other one
        // off.
        button->setClickingTogglesState (true);
        button->setRadioGroupId (viewRadioGroup);
        // The waveform button joins on its right and the mixer button on both sides, so the pair
        // draws as one segmented control.
        button->setConnectedEdges (itemId == waveformViewId ? juce::Button::ConnectedOnRight
                                                            : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setTooltip (info.tooltip);
        const auto command = itemId == waveformViewId ? showWaveformCommand : showStemsCommand;
        // The handler runs on each click but invokes the command only while the button is on; the
        // async flag queues the command rather than running it inside the click.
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
        // Pairs with the count-in button, which joins on its right, and takes 18 pixels instead of
        // the default 36.
        button->setConnectedEdges (juce::Button::ConnectedOnLeft);
        button->setTooltip (info.tooltip);
        button->setFixedSize (18);
    }

    return button;
}

float ControlBarItemFactory::dimAmountFor (int itemId, bool hasToggledIcon) noexcept
{
    // These show a different picture when on, so they need no darker "off" picture.
    const bool showsStateByPicture = itemId == playId || itemId == sidePanelId || itemId == bottomPanelId || itemId == spacebarId;
    // For example, the loop button gets 0.05, so its off image shows white scaled by 1 / 1.05,
    // with a channel of 255 becoming 242. Play, the panel buttons and the spacebar button get 0,
    // as do buttons with only one image.
    return hasToggledIcon && ! showsStateByPicture ? 0.05f : 0.0f;
}
