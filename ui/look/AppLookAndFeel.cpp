/*
 * Gives the application its own look: a block of named theme colours stored under contiguous
 * colour ids, from which setThemeColours derives the colours of the framework's widgets, and
 * drawing overrides that read those ids back through findColour. An AppTheme attached through
 * SetTheme is linked to this look and feel and asked to apply itself; without one, the built-in
 * defaults from getDefaultThemeColours apply. Many overrides branch on a component's concrete
 * class, its name or an ancestor, so the same widget can be drawn differently depending on where
 * it sits. Free functions at the end hold the shared arithmetic: state tints, tempo scale ticks,
 * tooltip layout, random waveform palettes and the chord-symbol character mapping.
 */
#include "ui/look/AppLookAndFeel.h"

#include "ui/look/AppTheme.h"
#include "ui/look/GroupWithBorderComponent.h"
#include "ui/main/ButtonToolbarItemComponent.h"
#include "ui/main/ComboBoxNoButton.h"
#include "ui/main/ControlBar.h"
#include "ui/main/MainWindow.h"
#include "ui/main/TempoSlider.h"

#include <BinaryData.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>

namespace
{
// Entry k names theme colour id surface0ColourId + k, so getThemeColourId and setThemeColours rely
// on this order matching the order of the ids; a new theme colour needs its name at the matching
// position.
constexpr std::array<const char*, AppLookAndFeel::numThemeColours> themeColourNames {
    "Surface 0", "Surface 1", "Surface 2", "On Surface", "Control Primary", "On Primary",
    "Control Surface", "On Control", "ControlBar Text", "Group Title", "ControlBar Surface",
    "On ControlBar", "Menu Surface", "On Menu", "Tooltip Surface", "On Tooltip",
    "Audio Waveform BG", "Audio Waveform", "Playhead", "Display Screen", "On Display Screen",
    "Time Bar BG", "On Time Bar", "Outline", "Drag Reference Line", "Bar Line Color"
};

// Turns font bytes built into the binary into a typeface; the constructor keeps each result in a
// member.
juce::Typeface::Ptr loadTypeface (const void* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

/** The chord code's own characters and what the stand-in chord face shows for each. */
struct ChordFaceCharacter { juce::juce_wchar code; const char* shown; };
// mapChordSymbolText searches this table from the top for each character, so a code listed twice
// would only ever use its first entry, and a code missing here passes through unchanged.
constexpr ChordFaceCharacter chordFaceCharacters[] = {
    { 168, "\xe2\x99\xad" },        // flat
    { 169, "\xe2\x99\xaf" },        // sharp
    { 187, "\xf0\x9d\x84\xab" },    // double flat
    { 181, "N.C." },                // no chord
    { 163, "%" },                   // repeat
    { 63, "/" },                    // before the bass
    { 185, "1" }, { 217, "2" }, { 218, "3" }, { 219, "4" }, { 220, "5" },
    { 221, "6" }, { 222, "7" }, { 223, "8" },
    { 109, "m" }, { 338, "-" }, { 166, "m" },
    { 186, "\xc2\xb0" }, { 176, "\xc2\xb0" }, // diminished
    { 38, "+" },                    // augmented
    { 44, "maj" }, { 94, "maj" },
    { 179, "\xce\x94" },            // major seventh triangle
    { 161, "alt" }, { 39, "add" }, { 8220, "sus" }, { 59, "omit" }, { 37, "6/9" }, { 120, "x" },
};
} // namespace

//==============================================================================
const std::array<const char*, AppLookAndFeel::numThemeColours>& AppLookAndFeel::getThemeColourNames()
{
    return themeColourNames;
}

// Exact, case-sensitive match against the name table; an unknown or empty name gives 0, which
// getThemeColour treats as no such colour. For example "Surface 2" is entry 2 and yields
// surface0ColourId + 2.
int AppLookAndFeel::getThemeColourId (const juce::String& name)
{
    for (int k = 0; k < numThemeColours; ++k)
        if (name == themeColourNames[(size_t) k])
            return surface0ColourId + k;

    return 0;
}

// Builds the built-in palette by id, then packs it as ARGB values in the same id order as
// themeColourNames, the layout setThemeColours reads. An id left out below would stay a default
// juce::Colour, which is fully transparent black.
std::array<juce::uint32, AppLookAndFeel::numThemeColours> AppLookAndFeel::getDefaultThemeColours()
{
    const juce::Colour controlPrimary (0xFFCEAF5A), onSurface (0xDEFFFFFF), surface1 (0xFF1B1B1B);

    std::array<juce::Colour, numThemeColours> c;
    // Turns an id into its array slot, so every id passed must lie between surface0ColourId and
    // surface0ColourId + numThemeColours - 1.
    auto set = [&c] (int id, juce::Colour colour) { c[(size_t) (id - surface0ColourId)] = colour; };

    set (surface0ColourId, juce::Colour (0xFF121212));
    set (surface1ColourId, surface1);
    set (surface2ColourId, juce::Colour (0xFF252525));
    set (onSurfaceColourId, onSurface);
    set (controlPrimaryColourId, controlPrimary);
    set (onPrimaryColourId, juce::Colour (0xFF000000));
    set (controlSurfaceColourId, juce::Colour (0xFF363640));
    // Derived colours keep their base's RGB with a fixed alpha: 0x99 is 153 of 255, about 60 %
    // opacity over what lies behind.
    set (onControlColourId, onSurface.withAlpha ((juce::uint8) 0x99));
    set (controlBarTextColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xDE));
    set (groupTitleColourId, controlPrimary.withAlpha ((juce::uint8) 0x80));
    set (themeOutlineColourId, controlPrimary.withAlpha ((juce::uint8) 0x80));
    set (controlBarSurfaceColourId, juce::Colour (0xFF1B1B1B));
    set (onControlBarColourId, controlPrimary);
    set (menuSurfaceColourId, surface1);
    set (onMenuColourId, onSurface);
    set (tooltipSurfaceColourId, surface1.withAlpha ((juce::uint8) 0xFF));
    set (onTooltipColourId, onSurface);
    set (audioWaveformBgColourId, juce::Colour (0xFF000000));
    set (audioWaveformColourId, juce::Colour (0xFF018786));
    set (playheadColourId, juce::Colours::red.withAlpha ((juce::uint8) 0xD9));
    set (dragReferenceLineColourId, juce::Colour (0xFF5C9DF4));
    set (barLineColourId, juce::Colour (0xFFB0E0E6).withAlpha ((juce::uint8) 0xCC));
    set (displayScreenColourId, juce::Colour (0xFF000000));
    set (onDisplayScreenColourId, juce::Colour (0xFFA0BBFF));
    set (timeBarBgColourId, juce::Colour (0xFF263238));
    set (onTimeBarColourId, juce::Colour (0xFFD3D3D3));

    // getARGB puts alpha in the top byte, the same packing juce::Colour (uint32) reads back in
    // setThemeColours.
    std::array<juce::uint32, numThemeColours> argb {};
    for (size_t k = 0; k < c.size(); ++k)
        argb[k] = c[k].getARGB();
    return argb;
}

//==============================================================================
AppLookAndFeel::AppLookAndFeel (AppTheme* theme)
{
    // Installs the defaults first so every theme id and every derived framework colour has a value
    // even if no theme is ever attached; SetTheme below may overwrite them.
    setThemeColours (nullptr);

    // The tempo slider's thumb: a 14 by 12 pentagon with a flat top and its point at (7, 12);
    // drawLinearSlider sets that point on the track at the current value.
    tempoThumbShape.startNewSubPath (0.0f, 0.0f);
    tempoThumbShape.lineTo (14.0f, 0.0f);
    tempoThumbShape.lineTo (14.0f, 4.8f);
    tempoThumbShape.lineTo (7.0f, 12.0f);
    tempoThumbShape.lineTo (0.0f, 4.8f);
    tempoThumbShape.closeSubPath();
    tempoThumbShape.setUsingNonZeroWinding (true);

    // uiTypeface starts as the same typeface object as the default sans face, so text-button fonts
    // use the RobotoMedium_ttf face until uiTypeface is changed.
    defaultSansTypeface = loadTypeface (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize);
    condensedTypeface = loadTypeface (BinaryData::RobotoCondensedRegular_ttf, BinaryData::RobotoCondensedRegular_ttfSize);
    uiTypeface = defaultSansTypeface;
    chordSymbolTypeface = loadTypeface (BinaryData::ChordSymbols_ttf, BinaryData::ChordSymbols_ttfSize);
    scriptMusicTypeface = loadTypeface (BinaryData::ScriptMusic_ttf, BinaryData::ScriptMusic_ttfSize);

    // Fonts created without an explicit typeface now resolve to this embedded sans face.
    setDefaultSansSerifTypeface (defaultSansTypeface);

    // Attaching last means the theme applies itself to a fully built look and feel, fonts
    // included.
    if (theme != nullptr)
        SetTheme (theme);
}

AppLookAndFeel::~AppLookAndFeel()
{
    // Detaching here keeps the theme from pointing at a look and feel that is being destroyed;
    // SetTheme clears the theme's link only if it still refers to this object.
    SetTheme (nullptr);
}

// Setting the theme already attached returns at once, so its colours are not applied twice;
// setting nullptr only detaches, and the colours last applied stay in place.
void AppLookAndFeel::SetTheme (AppTheme* theme)
{
    if (m_theme == theme)
        return;

    // The old theme may since have been given another look and feel; its link is cleared only
    // while it still points here, so another owner's link is left alone.
    if (m_theme != nullptr && m_theme->getLookAndFeel() == this)
        m_theme->setLookAndFeel (nullptr);

    m_theme = theme;

    if (m_theme != nullptr)
    {
        m_theme->setLookAndFeel (this);
        m_theme->applyToLookAndFeel();
    }
}

// An unknown name gives a default juce::Colour, transparent black, rather than looking up colour
// id 0.
juce::Colour AppLookAndFeel::getThemeColour (const juce::String& name) const
{
    const auto id = getThemeColourId (name);
    return id != 0 ? findColour (id) : juce::Colour();
}

//==============================================================================
void AppLookAndFeel::setThemeColours (const juce::uint32* argb)
{
    // A non-null argb must point at numThemeColours packed colours in themeColourNames order;
    // nullptr selects the defaults. Entry k is written to theme id surface0ColourId + k.
    const auto defaults = getDefaultThemeColours();
    const auto* source = argb != nullptr ? argb : defaults.data();

    for (int k = 0; k < numThemeColours; ++k)
        setColour (surface0ColourId + k, juce::Colour (source[k]));

    // Everything below derives the framework's colour ids from the theme colours just stored, so
    // each call re-derives all of them from the new values and overwrites what an earlier call
    // set.
    auto theme = [this] (int id) { return findColour (id); };
    const auto surface0 = theme (surface0ColourId), surface1 = theme (surface1ColourId);
    const auto surface2 = theme (surface2ColourId), onSurface = theme (onSurfaceColourId);
    const auto primary = theme (controlPrimaryColourId), onPrimary = theme (onPrimaryColourId);
    const auto controlSurface = theme (controlSurfaceColourId), onControl = theme (onControlColourId);
    const auto groupTitle = theme (groupTitleColourId), outline = theme (themeOutlineColourId);
    const auto waveform = theme (audioWaveformColourId);
    const juce::Colour none (0x00000000);
    // Primary colour with its alpha replaced: primaryA (0xBF) keeps the RGB and sets the opacity
    // to 191 of 255.
    const auto primaryA = [&primary] (int alpha) { return primary.withAlpha ((juce::uint8) alpha); };

    using MK = juce::MidiKeyboardComponent;
    setColour (MK::mouseOverKeyOverlayColourId, juce::Colour (0xFFD097F7));
    setColour (MK::keyDownOverlayColourId, juce::Colour (0xFFBD73EF));

    setColour (overviewWaveformColourId, waveform);
    setColour (workspaceAccentColourId, juce::Colour (0xFF00FF00));
    setColour (waveOverlayColourId, waveform);
    setColour (loopRegionColourId, juce::Colour (0xFFFFD700));
    setColour (waveOverlayShadeColourId, juce::Colours::black.brighter (0.4f).withAlpha ((juce::uint8) 0x66));
    setColour (loopRegionDarkColourId, juce::Colour (0xFFFFD700).darker (0.3f));
    setColour (barLineEditTimesColourId, juce::Colour (0xFFFFA500));
    setColour (barLineFixedBpmColourId, juce::Colour (0xFFFF4500));
    setColour (timeDisplaySeparatorColourId, theme (onDisplayScreenColourId));

    // Each lane owns five consecutive ids from its base: background (always the darkest surface),
    // fill, marker outline, selected and text, in that order, so lane base ids must be spaced at
    // least five apart.
    const auto setLane = [this, &surface0] (int base, juce::uint32 fill, juce::uint32 markerOutline, juce::uint32 selected, juce::uint32 text)
    {
        setColour (base, surface0);
        setColour (base + 1, juce::Colour (fill));
        setColour (base + 2, juce::Colour (markerOutline));
        setColour (base + 3, juce::Colour (selected));
        setColour (base + 4, juce::Colour (text));
    };
    setLane (sectionLaneColourId, 0xFFFFFFFF, 0xFF000000, 0xFFFFA500, 0xFF000000);
    setLane (chordLaneColourId, 0xFFE1DFDF, 0xFF000000, 0xFFFFA500, 0xFFFFFFFF);
    setLane (timeSigLaneColourId, 0xFFF2F3EB, 0xFFF2F3EB, 0xFFFFA500, 0xFF000000);
    setLane (notesLaneColourId, 0xFFB8D6EB, 0xFF224863, 0xFFE3E754, 0xFFFFFFFF);

    setColour (juce::SidePanel::backgroundColour, surface2);
    setColour (juce::SidePanel::titleTextColour, onSurface);
    setColour (juce::SidePanel::shadowBaseColour, none);

    setColour (juce::ResizableWindow::backgroundColourId, surface0);
    setColour (juce::DocumentWindow::textColourId, juce::Colour (0xFFFFFFFF));

    setColour (juce::Label::textColourId, onSurface);
    setColour (juce::Label::textWhenEditingColourId, onSurface);
    setColour (juce::HyperlinkButton::textColourId, primary);

    setColour (juce::TextEditor::backgroundColourId, controlSurface);
    setColour (juce::TextEditor::textColourId, onControl);
    setColour (juce::TextEditor::outlineColourId, none);
    setColour (juce::TextEditor::focusedOutlineColourId, groupTitle);
    setColour (juce::TextEditor::highlightColourId, primaryA (0xBF));
    setColour (juce::TextEditor::highlightedTextColourId, onPrimary);
    setColour (juce::CaretComponent::caretColourId, primary);

    setColour (juce::TextButton::buttonColourId, primaryA (0x66));
    setColour (juce::TextButton::buttonOnColourId, primary);
    setColour (juce::TextButton::textColourOnId, onSurface);
    setColour (juce::TextButton::textColourOffId, onSurface);

    // This copies the Label text colour set above, so it must stay after that line; the same holds
    // for every other findColour read in this method of a colour set earlier in it.
    setColour (juce::ToggleButton::textColourId, findColour (juce::Label::textColourId));
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF808080));
    setColour (juce::ToggleButton::tickColourId, primary);

    setColour (juce::ComboBox::backgroundColourId, controlSurface);
    setColour (juce::ComboBox::textColourId, onSurface);
    setColour (juce::ComboBox::outlineColourId, none);
    setColour (juce::ComboBox::focusedOutlineColourId, groupTitle);
    setColour (juce::ComboBox::buttonColourId, primary);
    setColour (juce::ComboBox::arrowColourId, onSurface);

    setColour (juce::Slider::backgroundColourId, surface1.darker (0.4f));
    setColour (juce::Slider::thumbColourId, primary.brighter (0.2f));
    setColour (juce::Slider::trackColourId, primary.darker (0.5f));
    setColour (juce::Slider::rotarySliderFillColourId, primary);
    setColour (juce::Slider::rotarySliderOutlineColourId, primary.darker (0.5f));
    setColour (juce::Slider::textBoxTextColourId, onControl);
    setColour (juce::Slider::textBoxHighlightColourId, primaryA (0xBF));
    setColour (juce::Slider::textBoxBackgroundColourId, controlSurface);
    setColour (juce::Slider::textBoxOutlineColourId, none);

    setColour (juce::PopupMenu::backgroundColourId, theme (menuSurfaceColourId));
    setColour (juce::PopupMenu::textColourId, theme (onMenuColourId));
    setColour (juce::PopupMenu::headerTextColourId, onPrimary.withAlpha ((juce::uint8) 0xBF));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, primaryA (0xBF));
    setColour (juce::PopupMenu::highlightedTextColourId, onPrimary);

    setColour (juce::GroupComponent::outlineColourId, groupTitle);
    setColour (juce::GroupComponent::textColourId, groupTitle);

    setColour (juce::TooltipWindow::backgroundColourId, theme (tooltipSurfaceColourId));
    setColour (juce::TooltipWindow::textColourId, theme (onTooltipColourId));
    setColour (juce::TooltipWindow::outlineColourId, outline);
    setColour (juce::BubbleComponent::backgroundColourId, theme (tooltipSurfaceColourId));
    setColour (juce::BubbleComponent::outlineColourId, outline);

    setColour (juce::PropertyComponent::backgroundColourId, controlSurface);
    setColour (juce::PropertyComponent::labelTextColourId, findColour (juce::Label::textColourId));
    setColour (juce::TextPropertyComponent::backgroundColourId, controlSurface);
    setColour (juce::TextPropertyComponent::textColourId, onControl);
    setColour (juce::TextPropertyComponent::outlineColourId, none);
    setColour (juce::BooleanPropertyComponent::backgroundColourId, controlSurface);
    setColour (juce::BooleanPropertyComponent::outlineColourId, none);

    setColour (juce::TreeView::backgroundColourId, controlSurface);
    setColour (juce::TreeView::linesColourId, onPrimary);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, primary);
    setColour (juce::TreeView::selectedItemBackgroundColourId, primaryA (0x4C));
    setColour (juce::TreeView::oddItemsColourId, controlSurface);
    setColour (juce::TreeView::evenItemsColourId, controlSurface);

    setColour (juce::ListBox::backgroundColourId, controlSurface);
    setColour (juce::ListBox::textColourId, onControl);
    setColour (juce::ListBox::outlineColourId, none);

    setColour (juce::ScrollBar::backgroundColourId, surface1.darker (0.4f));
    setColour (juce::ScrollBar::thumbColourId, primary);
    setColour (juce::ScrollBar::trackColourId, primary.darker (0.5f));

    setColour (juce::TabbedComponent::backgroundColourId, surface0);
    setColour (juce::TabbedComponent::outlineColourId, none);

    setColour (juce::DirectoryContentsDisplayComponent::textColourId, onControl);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, primaryA (0xBF));
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, onPrimary);

    setColour (juce::ProgressBar::backgroundColourId, surface1);
    setColour (juce::ProgressBar::foregroundColourId, primary);

    setColour (juce::KeyMappingEditorComponent::backgroundColourId, controlSurface);
    setColour (juce::KeyMappingEditorComponent::textColourId, onControl);

    setColour (juce::AlertWindow::backgroundColourId, surface1);
    setColour (juce::AlertWindow::textColourId, primary);
    setColour (juce::AlertWindow::outlineColourId, outline);

    using FB = juce::FileBrowserComponent;
    // The file browser boxes copy the text editor colours set earlier in this call, which is why
    // they come near the end.
    setColour (FB::currentPathBoxBackgroundColourId, findColour (juce::TextEditor::backgroundColourId));
    setColour (FB::filenameBoxBackgroundColourId, findColour (juce::TextEditor::backgroundColourId));
    setColour (FB::currentPathBoxTextColourId, findColour (juce::TextEditor::textColourId));
    setColour (FB::filenameBoxTextColourId, findColour (juce::TextEditor::textColourId));
    setColour (FB::currentPathBoxArrowColourId, primary);

    setColour (0x1000440 /* lasso fill */, primaryA (0x4C));
}

//==============================================================================
void AppLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                              const juce::String& text, juce::ToolbarItemComponent& item)
{
    // Label text scales the control bar text colour's own alpha: 0.6 normally, 0.4 when the item
    // or any ancestor is disabled, so an alpha of 0xDE (222) becomes 133 or 89.
    const auto base = item.findColour (controlBarTextColourId);
    const auto factor = isDisabledInChain (item) ? 0.4f : 0.6f;
    g.setColour (base.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (base.getAlpha() * factor))));

    // Font height is 85 % of the row but at most 14 px, and the line limit for fitting is how many
    // such lines fit, at least one: height 20 gives min (17, 14) = 14 and one line, height 40
    // gives two.
    const auto fontHeight = juce::jmin (height * 0.85f, 14.0f);
    g.setFont (fontHeight);
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred,
                      juce::jmax (1, height / (int) fontHeight));
}

void AppLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                      double progress, const juce::String& textToShow)
{
    ::drawLinearProgressBar (g, bar, width, height, progress, textToShow);
}

//==============================================================================
namespace
{
// Checks ancestors only, never the component itself, and walks the whole parent chain, so a deeply
// nested child of a Type still counts.
template <typename Type>
bool hasAncestorOfType (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const Type*> (c) != nullptr)
            return true;
    return false;
}

// Multiplies the existing alpha instead of replacing it, rounding and capping at 255: alpha 200 ×
// 0.5 gives 100, and 200 × 1.5 gives 255.
juce::Colour scaledAlpha (juce::Colour colour, float factor)
{
    return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * factor)));
}

// Only the immediate parent is checked; toggle buttons directly inside these property rows get a
// fixed 25 px box in drawToggleButton.
bool isToggleBoxRow (const juce::Component& button)
{
    auto* parent = button.getParentComponent();
    return dynamic_cast<juce::BooleanPropertyComponent*> (parent) != nullptr
        || dynamic_cast<juce::MultiChoicePropertyComponent*> (parent) != nullptr;
}
} // namespace

// The colour passed by the framework is ignored; fill and outline come from the theme ids and
// TextButton colour ids found on the button, chosen by its name, toggle state and enablement, then
// drawn either as a path with per-side corners for connected buttons or as a plain rounded
// rectangle.
void AppLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    // Buttons anywhere inside a property row get square corners; all others get 4 px corners.
    const auto corner = hasAncestorOfType<juce::PropertyComponent> (button) ? 0.0f : 4.0f;
    const auto name = button.getName();
    // Name flags: "Outlined" and "Text" kinds fill only while hovered or pressed; "x", "xOutlined"
    // and "xText" use the framework's TextButton colours; "OnDlg" or a true "HasFocus" property
    // asks for a focus outline, and AdjustedAlertWindow sets that property on its buttons.
    const bool outlinedLike = name == "Outlined" || name == "xOutlined";
    const bool textLike = name == "Text" || name == "xText";
    const bool frameworkFamily = name == "x" || name == "xOutlined" || name == "xText";
    const bool focusWanted = name == "OnDlg" || static_cast<bool> (button.getProperties().getWithDefault ("HasFocus", false));
    const bool disabled = isDisabledInChain (button);

    const auto themed = stateTinted (button.findColour (surface2ColourId), button.findColour (controlPrimaryColourId),
                                     disabled, down, highlighted);
    auto background = themed;
    auto outline = juce::Colour (0x00000000);

    // In the x family a toggled-on button takes buttonOnColourId; an off "xOutlined" button keeps
    // the themed tint, which shows only while hovered or pressed because outlined kinds skip the
    // fill otherwise.
    if (frameworkFamily)
    {
        if (button.getToggleState())
            background = button.findColour (juce::TextButton::buttonOnColourId);
        else if (name != "xOutlined")
            background = button.findColour (juce::TextButton::buttonColourId);
    }
    else
    {
        // Toggled-on buttons other than the text kinds fill solid with the primary colour; the
        // focus outline appears only while the button itself holds keyboard focus and is enabled.
        if (button.getToggleState() && ! textLike)
            background = button.findColour (controlPrimaryColourId);
        if (focusWanted && showsFocusRing (button))
            outline = button.findColour (groupTitleColourId);
    }

    // Being disabled overrides all the choices above: the fill becomes a grey of the chosen fill's
    // brightness and the outline goes away.
    if (disabled)
    {
        background = disabledGrey (background);
        outline = juce::Colour (0x00000000);
    }

    // Outlined and text kinds fill only while hovered or pressed; every other kind always fills.
    const bool fill = highlighted || down || ! (outlinedLike || textLike);
    const auto bounds = button.getLocalBounds().toFloat();

    // Grouped buttons round only their outer corners, so a button connected on its left has square
    // left corners and meets its neighbour flush. This branch strokes the outline even when it is
    // transparent and returns before the text-kind check below.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight())
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner, corner,
                                  ! button.isConnectedOnLeft(), ! button.isConnectedOnRight(),
                                  ! button.isConnectedOnLeft(), ! button.isConnectedOnRight());
        if (fill)
        {
            g.setColour (background);
            g.fillPath (path);
        }
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        return;
    }

    if (fill)
    {
        g.setColour (background);
        g.fillRoundedRectangle (bounds, corner);
    }

    // A text kind strokes its outline only when hasFocusOutline is set; every other kind always
    // strokes it, which stays invisible unless a focus outline colour was chosen above.
    if (! (textLike && ! button.hasFocusOutline()))
    {
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, corner, 2.0f);
    }
}

// Font height is 60 % of the button, capped at 16 px: a 20 px button gets 12 px text and a 30 px
// one 16 px, with slight extra letter spacing.
juce::Font AppLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    juce::Font font (uiTypeface);
    font.setHeight (juce::jmin ((float) buttonHeight * 0.6f, 16.0f));
    font.setExtraKerningFactor (0.05f);
    return font;
}

void AppLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto name = button.getName();
    // Text colour: disabled buttons get a grey at the mean of the on-colour's RGB (sum / 765),
    // darkened; toggled buttons get a darker on-colour for "Text" or the surface 2 colour
    // otherwise; off buttons get the off text colour for "x" and "xOutlined" and the on-colour for
    // all others.
    const auto base = button.findColour (juce::TextButton::buttonOnColourId);
    juce::Colour colour;

    if (isDisabledInChain (button))
        colour = juce::Colour::greyLevel ((float) (base.getRed() + base.getGreen() + base.getBlue()) / 765.0f).darker (0.3f);
    else if (button.getToggleState())
        colour = name == "Text" ? base.darker (0.4f) : button.findColour (surface2ColourId);
    else
        colour = (name == "x" || name == "xOutlined") ? button.findColour (juce::TextButton::textColourOffId) : base;

    g.setColour (colour);

    const auto w = button.getWidth(), h = button.getHeight();
    // Text is inset by a tenth of the width and a sixth of the height, each at most 3 px, with the
    // box kept at zero size or more on tiny buttons; a name containing "-noUp-" keeps the
    // caption's case, all others are uppercased, in up to three lines.
    const auto dx = juce::jmin (w / 10, 3), dy = juce::jmin (h / 6, 3);
    const auto text = name.contains ("-noUp-") ? button.getButtonText() : button.getButtonText().toUpperCase();
    g.drawFittedText (text, dx, dy, juce::jmax (w - 2 * dx, 0), juce::jmax (h - 2 * dy, 0),
                      juce::Justification::centred, 3);
}

// Draws a rounded square, or a circle for radio-group members, then the tick and the caption to
// its right. The box is centred in a tick column that spans the whole width when there is no text,
// and otherwise a third of the width capped at the box size.
void AppLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const bool disabled = isDisabledInChain (button);
    // The opacity applies to every later drawing call in this method, so a disabled toggle is half
    // transparent overall on top of the tinting below.
    if (disabled)
        g.setOpacity (0.5f);

    const bool inRow = isToggleBoxRow (button);
    const auto width = button.getWidth(), height = button.getHeight();
    const int boxSize = inRow ? 25 : height;
    const bool hasText = button.getButtonText().isNotEmpty();
    const int tickWidth = hasText ? juce::jmin (juce::jmin (width / 3, boxSize), width) : width;
    // Worked case: height 20 and width 120 with text give boxSize 20, tickWidth min (40, 20) = 20
    // and origin (0, 0); the square is then 12 px at (4, 4) and the caption starts at x = 25.
    const juce::Point<int> origin ((tickWidth - boxSize) / 2, (height - boxSize) / 2);

    const auto box = stateTinted (button.findColour (surface2ColourId), button.findColour (controlPrimaryColourId),
                                  disabled, down, highlighted);
    const auto boxOutline = button.findColour (juce::ToggleButton::tickDisabledColourId);
    const bool radio = button.getRadioGroupId() != 0;

    if (radio)
    {
        // Radio circles are inset 6 px per side and squares 4 px; the max with 0 keeps very small
        // buttons from getting negative sizes.
        const auto d = (float) juce::jmax (boxSize - 12, 0);
        const juce::Rectangle<float> r ((float) origin.x + 6, (float) origin.y + 6, d, d);
        g.setColour (box);
        g.fillEllipse (r);
        g.setColour (boxOutline);
        g.drawEllipse (r, 1.0f);
    }
    else
    {
        const auto d = (float) juce::jmax (boxSize - 8, 0);
        const juce::Rectangle<float> r ((float) origin.x + 4, (float) origin.y + 4, d, d);
        g.setColour (box);
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (boxOutline);
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    if (button.getToggleState())
    {
        auto tick = button.findColour (controlPrimaryColourId);
        // A disabled tick is mostly covered by translucent grey rather than hidden, so its state
        // stays readable.
        if (disabled)
            tick = tick.overlaidWith (juce::Colour (0xCC808080));
        g.setColour (tick);

        if (radio)
        {
            const auto d = (float) juce::jmax (boxSize - 16, 0);
            g.fillEllipse ((float) origin.x + 8, (float) origin.y + 8, d, d);
        }
        else
        {
            // The framework's tick shape is moved to the origin and stretched to a d by d square 6
            // px in from the box origin, 2 px inside the box body on each side; an empty shape is
            // drawn without scaling.
            const auto d = (float) juce::jmax (boxSize - 12, 0);
            auto shape = getTickShape (0.75f);
            const auto b = shape.getBounds();
            if (! b.isEmpty())
                shape.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                                          .scaled (d / b.getWidth(), d / b.getHeight())
                                          .translated ((float) origin.x + 6, (float) origin.y + 6));
            g.fillPath (shape);
        }
    }

    if (hasText)
    {
        g.setFont (juce::jmin ((float) height * 0.75f, 15.0f));
        // Captions of buttons inside property rows use this look and feel's primary colour at full
        // opacity; elsewhere the button's label colour is used, at half alpha when disabled.
        g.setColour (inRow ? findColour (controlPrimaryColourId).withAlpha (1.0f)
                           : scaledAlpha (button.findColour (juce::Label::textColourId), disabled ? 0.5f : 1.0f));
        const auto textWidth = width - tickWidth;
        // The gap between box and caption is 5 px, or less if less space remains.
        const auto gap = juce::jmin (textWidth, 5);
        g.drawFittedText (button.getButtonText(), tickWidth + gap, 0, textWidth - gap, height,
                          juce::Justification::centredLeft, 2);
    }
}

// Draws the text unless an editor is open, then a 1 px frame in the outline colour, or a rounded 2
// px frame for the tempo slider's text box, which createSliderTextBox names "xxTempo".
void AppLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.getCurrentTextEditor() != nullptr)
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        auto* parent = label.getParentComponent();
        // Labels whose parent is named "key" keep full opacity even when disabled; other disabled
        // labels get half alpha for both text and frame.
        const auto factor = (parent != nullptr && parent->getName() == "key") ? 1.0f : (label.isEnabled() ? 1.0f : 0.5f);
        const auto font = getLabelFont (label);

        g.setFont (font);
        g.setColour (scaledAlpha (label.findColour (juce::Label::textColourId), factor));
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Lines allowed are how many font heights fit in the text area, at least one: a 40 px area
        // with a 13 px font allows 3.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        g.setColour (scaledAlpha (label.findColour (juce::Label::outlineColourId), factor));
    }

    if (label.getName() == "xxTempo")
        g.drawRoundedRectangle (label.getLocalBounds().toFloat(), 10.0f, 2.0f);
    else
        g.drawRect (label.getLocalBounds(), 1);
}

juce::Font AppLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

// Read-only and disabled editors get only the plain background. Editors taller than 24 px get an
// underline instead of a frame: 2 px in the group title colour while they or a child hold focus, 1
// px just brighter than the control surface otherwise. Shorter editors get a full 1 px frame.
void AppLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);

    if (editor.isReadOnly() || ! editor.isEnabled())
        return;

    if (height > 24)
    {
        if (width <= 0)
            return;

        if (editor.hasKeyboardFocus (true))
        {
            g.setColour (editor.findColour (groupTitleColourId));
            g.fillRect (0, height - 2, width, 2);
        }
        else
        {
            g.setColour (editor.findColour (controlSurfaceColourId).brighter (0.1f));
            g.fillRect (0, height - 1, width, 1);
        }
        return;
    }

    g.setColour (showsFocusRing (editor) ? editor.findColour (groupTitleColourId)
                                         : editor.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel offsets centre the 1 px stroke on whole pixel rows and columns, and the max
    // with 0 keeps zero-sized editors valid.
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0)), 1.0f);
}

// A button with no TabbedButtonBar above it is 120 px wide.
int AppLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>();
    if (bar == nullptr)
        return 120;

    // Ordinary bars share their width equally, capped at 200: four tabs on a 600 px bar get 150
    // each.
    if (bar->getName() != "BottomPanelContentTabs")
        return juce::jmin (bar->getWidth() / juce::jmax (1, bar->getNumTabs()), 200);

    // On the bar named "BottomPanelContentTabs", while it has four tabs and tab index 2 is
    // current, every tab sizes to its own caption plus 120 px, capped at 130; in any other state
    // each tab is 150 px.
    if (bar->getNumTabs() == 4 && bar->getCurrentTabIndex() == 2)
    {
        const auto w = (int) std::ceil (makeCaptionFont().getStringWidthFloat (button.getButtonText().trim()));
        return juce::jlimit (48, 130, w + 120);
    }

    return 150;
}

// Fills the tab with the state tint, underlines the front tab in the group title colour, and lays
// the caption out centred in the primary colour.
void AppLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool mouseOver, bool mouseDown)
{
    const auto area = button.getActiveArea();
    g.setColour (stateTinted (button.findColour (surface2ColourId), button.findColour (controlPrimaryColourId),
                              isDisabledInChain (button), mouseDown, mouseOver));
    g.fillRect (area);

    const auto width = button.getWidth(), height = button.getHeight();
    const bool front = button.getToggleState();

    if (front)
    {
        g.setColour (findColour (groupTitleColourId));
        // The underline is 3 px on tabs taller than 24 px and 1 px on shorter ones.
        g.fillRect (0, height - (height > 24 ? 3 : 1), width, height > 24 ? 3 : 1);
    }

    auto colour = findColour (controlPrimaryColourId);
    // Back tabs dim the caption to 0.8 alpha, 0.3 when disabled, and return to full alpha while
    // hovered or pressed.
    if (! front)
        colour = scaledAlpha (colour, ! button.isEnabled() ? 0.3f : ((mouseOver || mouseDown) ? 1.0f : 0.8f));

    // Tabs under 25 px use the caption font; taller ones use a plain font at half the active
    // height, underlined while the tab itself has keyboard focus.
    juce::Font font = area.getHeight() < 25 ? makeCaptionFont() : juce::Font ((float) area.getHeight() * 0.5f, juce::Font::plain);
    if (area.getHeight() >= 25 && button.hasKeyboardFocus (false))
        font.setUnderline (true);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);

    juce::TextLayout layout;
    layout.createLayout (text, (float) area.getWidth());
    layout.draw (g, button.getTextArea().toFloat());
}

// Two styles: a GroupWithBorderComponent gets a rounded frame with a gap for its title; any other
// group gets a surface gradient with a bold 16 px title at (8, 8) and no frame.
void AppLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                const juce::Justification& justification, juce::GroupComponent& group)
{
    const bool disabled = isDisabledInChain (group);

    if (dynamic_cast<GroupWithBorderComponent*> (&group) == nullptr)
    {
        // Groups under 80 px high stretch the gradient over twice their height, so only its upper
        // part shows.
        fillSurfaceGradient (*this, g, { 0, 0, width, height }, height < 80 ? 2.0f : 1.0f);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.setColour (group.findColour (juce::GroupComponent::textColourId).withAlpha (disabled ? 0.38f : 1.0f));
        g.drawText (text, 8, 8, juce::roundToInt ((float) width - 16.0f), 16, juce::Justification::left, true);
        return;
    }

    const juce::Font font (15.0f, juce::Font::plain);
    const auto a = font.getAscent();
    // The frame's top edge runs through the title at ascent - 3 px and the frame is inset 3 px
    // from the sides; c is the straight-line allowance at each corner and q the drawn arc radius,
    // both limited by half the frame size. For a 200 by 100 group, w = 194, c = 5 and q = 2.
    const float x0 = 3.0f, y0 = a - 3.0f;
    const auto w = (float) juce::jmax (width - 6, 0), h = juce::jmax ((float) height - a, 0.0f);
    const auto c = juce::jmin (5.0f, w / 2, h / 2);
    const auto q = juce::jmin (4.0f, w / 2, h / 2) / 2;

    float t = 0.0f;
    // The title gap is the text width plus 8 px, rounded up and then truncated to whole pixels,
    // and kept within the top edge less room for the corners; empty text leaves no gap.
    if (text.isNotEmpty())
        t = (float) (int) juce::jlimit (0.0f, juce::jmax (w - 8 - 2 * q, 0.0f), std::ceil (font.getStringWidthFloat (text)) + 8);

    float titleX;
    // Where the gap starts along the top edge: centred, right-aligned or, by default, c + 4 px
    // from the left. Centred with w = 194, q = 2 and t = 60, it starts at (194 - 64) / 2 + 5 = 70.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        titleX = (w - (2 * q + t)) / 2 + c;
    else if (justification.testFlags (juce::Justification::right))
        titleX = w - 4 - (c + t);
    else
        titleX = c + 4;

    juce::Path path;
    // Draws a corner as short line segments 0.05 radians apart, with the angle measured clockwise
    // from straight up, so 0 to π/2 is the top-right corner; with q at 0 the corners stay square.
    const auto arc = [&path, q] (float cx, float cy, float from, float to)
    {
        if (q <= 0.0f)
            return;
        for (auto angle = from; angle < to; angle += 0.05f)
            path.lineTo (cx + q * std::sin (angle), cy - q * std::cos (angle));
        path.lineTo (cx + q * std::sin (to), cy - q * std::cos (to));
    };
    const auto pi = juce::MathConstants<float>::pi;
    // The path starts at the right end of the title gap, runs clockwise round the frame and stops
    // at the gap's left end, leaving the top edge open where the title is drawn.
    path.startNewSubPath (x0 + titleX + t, y0);
    path.lineTo (x0 + w - c, y0);
    arc (x0 + w - q, y0 + q, 0.0f, pi * 0.5f);
    path.lineTo (x0 + w, y0 + h - c);
    arc (x0 + w - q, y0 + h - q, pi * 0.5f, pi);
    path.lineTo (x0 + c, y0 + h);
    arc (x0 + q, y0 + h - q, pi, pi * 1.5f);
    path.lineTo (x0, y0 + c);
    arc (x0 + q, y0 + q, pi * 1.5f, pi * 2.0f);
    path.lineTo (x0 + titleX, y0);

    g.setColour (scaledAlpha (group.findColour (juce::Label::textColourId), disabled ? 0.5f : 1.0f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
    g.setFont (font);
    // The title is drawn in a 15 px strip at the top, exactly as wide as the gap.
    g.drawText (text, juce::roundToInt (x0 + titleX), 0, (int) t, 15, juce::Justification::centred, true);
}

// Hovered or pressed items get a tinted 24 px plate starting 4 px down. Otherwise only a toggled
// ButtonToolbarItemComponent with non-zero icon darkening gets a 28 px plate with 0x52 of the
// bar's on-colour over its surface; any other item paints nothing, so the control bar shows
// through.
void AppLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int width, int, bool mouseOver, bool mouseDown,
                                                   juce::ToolbarItemComponent& item)
{
    const auto surface = findColour (controlBarSurfaceColourId), on = findColour (onControlBarColourId);

    if (mouseOver || mouseDown)
    {
        g.setColour (stateTinted (surface, on, isDisabledInChain (item), mouseDown, mouseOver));
        g.fillRoundedRectangle (2.0f, 4.0f, (float) juce::jmax (width - 4, 0), 24.0f, 4.0f);
        return;
    }

    auto* button = dynamic_cast<ButtonToolbarItemComponent*> (&item);
    if (button != nullptr && button->getToggleState() && button->getToggledIconDarkening() != 0.0f)
    {
        g.setColour (surface.overlaidWith (on.withAlpha ((juce::uint8) 0x52)));
        g.fillRoundedRectangle (1.0f, 2.0f, (float) juce::jmax (width - 2, 0), 28.0f, 4.0f);
    }
}

void AppLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height, juce::PropertyComponent& row)
{
    g.setColour (row.findColour (juce::PropertyComponent::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void AppLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int width, int height, juce::PropertyComponent& row)
{
    const auto content = getPropertyComponentContentPosition (row);
    // The name dims to 0.6 alpha when the row is disabled; the font is 65 % of the row height
    // taken up to 24, so at most 15.6 px.
    g.setColour (scaledAlpha (row.findColour (juce::PropertyComponent::labelTextColourId), row.isEnabled() ? 1.0f : 0.6f));
    g.setFont ((float) juce::jmin (height, 24) * 0.65f);
    // The name starts a tenth of the width in, at most 10 px, and ends 5 px before the content
    // area.
    g.drawFittedText (row.getName(), juce::jmin (width / 10, 10), content.getY(), content.getX() - 5,
                      content.getHeight(), juce::Justification::centredLeft, 2);
}

// The name column takes half the row or 190 px, whichever is less, and the content the rest,
// leaving the row's bottom pixel row uncovered.
juce::Rectangle<int> AppLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& row)
{
    const auto nameWidth = juce::jmin (row.getWidth() / 2, 190);
    return { nameWidth, 0, row.getWidth() - nameWidth, row.getHeight() - 1 };
}

//==============================================================================
void AppLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    using S = juce::Slider;
    // Bar and two- and three-value horizontal styles count as horizontal too; every other style is
    // drawn along y, from bottom to top.
    const bool horizontal = style == S::LinearHorizontal || style == S::LinearBar
                         || style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal;

    // TempoSlider gets its own drawing: a rounded track, a graded value track, a tempo scale when
    // horizontal, and the pentagon thumb, whose position it records.
    if (dynamic_cast<TempoSlider*> (&slider) != nullptr)
    {
        // The track is a quarter of the cross size thick, at most 6 px, and runs left to right
        // when horizontal, or bottom to top through the centre otherwise.
        const auto trackWidth = juce::jmin (6.0f, 0.25f * (float) (horizontal ? height : width));
        const juce::Point<float> start = horizontal ? juce::Point<float> ((float) x, (float) y + (float) height * 0.5f)
                                                    : juce::Point<float> ((float) x + (float) width * 0.5f, (float) (y + height));
        const juce::Point<float> end = horizontal ? juce::Point<float> ((float) (x + width), start.y)
                                                  : juce::Point<float> (start.x, (float) y);
        const juce::Point<float> value = horizontal ? juce::Point<float> (sliderPos, (float) y + (float) height * 0.5f)
                                                    : juce::Point<float> ((float) x + (float) width * 0.5f, sliderPos);
        const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        juce::Path background;
        background.startNewSubPath (start);
        background.lineTo (end);
        g.setColour (slider.findColour (S::backgroundColourId));
        g.strokePath (background, stroke);

        juce::Path valueTrack;
        valueTrack.startNewSubPath (start);
        valueTrack.lineTo (value);
        const auto track = slider.findColour (S::trackColourId);
        // The gradient runs from the track start, very dark, to the track's midpoint, slightly
        // bright, and holds the end colour beyond the midpoint.
        g.setGradientFill (juce::ColourGradient (track.darker (1.9f), start, track.brighter (0.2f),
                                                 { (start.x + end.x) * 0.5f, end.y }, false));
        g.strokePath (valueTrack, stroke);

        // A vertical tempo slider gets no scale: the scale is laid out along x.
        if (horizontal)
        {
            g.setColour (findColour (onSurfaceColourId));
            // Scale text is about twice the track's thickness; long ticks are 10 px and short ones
            // 5 px, and only long ones carry a label, in a 50 px box centred under the tick.
            g.setFont (juce::Font (2.0f * trackWidth + 1.0f, juce::Font::plain));
            for (const auto& tick : makeTempoTicks (start.x, end.x, slider.getMinimum(), slider.getMaximum()))
            {
                g.fillRect ((float) tick.x, start.y, 1.0f, tick.isLong ? 10.0f : 5.0f);
                if (tick.isLong)
                    g.drawText (tick.label, juce::Rectangle<float> ((float) tick.x - 25.0f, start.y + 9.0f, 50.0f, 3.0f * trackWidth),
                                juce::Justification::centred, false);
            }
        }

        const auto shapeBounds = tempoThumbShape.getBounds();
        auto thumb = tempoThumbShape;
        // The pentagon is shifted left by half its width and up by its full height so its point
        // lands on the value: with the 14 by 12 shape and a value at (100, 20), the thumb spans x
        // 93 to 107 and y 8 to 20.
        thumb.applyTransform (juce::AffineTransform::translation (value.x - shapeBounds.getWidth() / 2, value.y - shapeBounds.getHeight()));
        g.setColour (slider.findColour (S::thumbColourId));
        g.fillPath (thumb);

        // These hold the thumb bounds and track y from the last paint of a TempoSlider, and each
        // such paint replaces them.
        m_lastTempoThumbBounds = thumb.getBounds();
        m_lastTempoTrackY = (int) start.y;
        return;
    }

    // Bar styles fill the track colour from the start to the slider position, with half-pixel
    // insets on the cross edges; a vertical bar fills from the position down to its bottom.
    if (style == S::LinearBar || style == S::LinearBarVertical)
    {
        g.setColour (slider.findColour (S::trackColourId));
        if (style == S::LinearBar)
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f));
        else
            g.fillRect (juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos));
        return;
    }

    // The framework's drawing, with the value track, thumb and pointers dimmed when disabled.
    const auto alpha = isDisabledInChain (slider) ? 0.5f : 1.0f;
    const bool twoValue = style == S::TwoValueVertical || style == S::TwoValueHorizontal;
    const bool threeValue = style == S::ThreeValueVertical || style == S::ThreeValueHorizontal;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const auto trackWidth = juce::jmin (6.0f, horizontal ? fh * 0.25f : fw * 0.25f);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::Point<float> start (horizontal ? fx : fx + fw * 0.5f, horizontal ? fy + fh * 0.5f : fy + fh);
    const juce::Point<float> end (horizontal ? fx + fw : start.x, horizontal ? start.y : fy);
    const auto along = [&] (float position) { return horizontal ? juce::Point<float> (position, fy + fh * 0.5f)
                                                                 : juce::Point<float> (fx + fw * 0.5f, position); };

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (slider.findColour (S::backgroundColourId));
    g.strokePath (background, stroke);

    // Value track ends: one-value styles run from the track start to the thumb, two-value styles
    // between the minimum and maximum, three-value styles from the minimum to the middle value.
    const auto minPoint = (twoValue || threeValue) ? along (minSliderPos) : start;
    const auto maxPoint = twoValue ? along (maxSliderPos) : along (sliderPos);
    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (maxPoint);
    g.setColour (scaledAlpha (slider.findColour (S::trackColourId), alpha));
    g.strokePath (valueTrack, stroke);

    const auto thumbColour = scaledAlpha (slider.findColour (S::thumbColourId), alpha);
    g.setColour (thumbColour);

    // Two-value sliders have no round thumb, only the two pointers; three-value sliders get both.
    // getSliderThumbRadius is used as the thumb's full diameter.
    if (! twoValue)
    {
        const auto d = (float) getSliderThumbRadius (slider);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (maxPoint));
    }

    if (twoValue || threeValue)
    {
        // Triangles pointing at the track from each side, for the minimum and maximum.
        const auto size = trackWidth * 2.0f;
        // The minimum's pointer sits above a horizontal track, or left of a vertical one, and the
        // maximum's below or right; each tip is half a track width from the centre line and each
        // base twice the track width wide.
        for (const auto& [position, before] : { std::pair { minSliderPos, true }, std::pair { maxSliderPos, false } })
        {
            const auto tip = along (position);
            const auto side = before ? -1.0f : 1.0f;
            juce::Path pointer;
            if (horizontal)
                pointer.addTriangle (tip.x, tip.y + side * trackWidth * 0.5f, tip.x - size * 0.5f, tip.y + side * size,
                                     tip.x + size * 0.5f, tip.y + side * size);
            else
                pointer.addTriangle (tip.x + side * trackWidth * 0.5f, tip.y, tip.x + side * size, tip.y - size * 0.5f,
                                     tip.x + side * size, tip.y + size * 0.5f);
            g.fillPath (pointer);
        }
    }
}

// A dark knob in a 270° dial: the track and value arc use angles clockwise from straight up,
// starting at 5π/4 (lower left) and sweeping 1.5π to 11π/4 (lower right). The slider's own start
// and end angles are ignored, and position is read as a 0 to 1 proportion.
void AppLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float, float, juce::Slider& slider)
{
    const auto pi = juce::MathConstants<float>::pi;
    const juce::Rectangle<float> area ((float) x + 2, (float) y + 2, (float) juce::jmax (width - 4, 0), (float) juce::jmax (height - 4, 0));
    const auto centre = area.getCentre();
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = 0.39f * s, arcRadius = 0.46f * s;

    g.setColour (juce::Colour (0xff121212));
    g.fillEllipse (area);

    auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    if (! slider.isEnabled())
        fill = fill.overlaidWith (juce::Colour (0x99808080));

    const juce::PathStrokeType arcStroke4 (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto startAngle = 5.0f * pi / 4.0f;

    // The background track begins exactly at the lower-left point (-k, k), steps round in
    // 0.05-radian lines and ends exactly at (k, k); k = 0.46 s sin (π/4) puts both ends on the arc
    // radius.
    if (arcRadius > 0.0f)
    {
        const auto k = 0.46f * s * std::sin (pi / 4.0f);
        juce::Path track;
        track.startNewSubPath (centre + juce::Point<float> (-k, k));
        for (auto a = startAngle + 0.05f; a < 11.0f * pi / 4.0f; a += 0.05f)
            track.lineTo (centre + juce::Point<float> (arcRadius * std::sin (a), -arcRadius * std::cos (a)));
        track.lineTo (centre + juce::Point<float> (k, k));
        g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId).withAlpha ((juce::uint8) 0x33));
        g.strokePath (track, arcStroke4);
    }

    // At position 0 no value arc is drawn; otherwise a 6 px glow at 0x66 alpha lies under a 4 px
    // solid arc from the start angle to start + 1.5π × position.
    if (position > 0.0f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, startAngle + 1.5f * pi * position, true);
        g.setColour (fill.withAlpha ((juce::uint8) 0x66));
        g.strokePath (valueArc, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (fill);
        g.strokePath (valueArc, arcStroke4);
    }

    // The knob body is 78 % of the dial; its gradient spans ±0.39 s around the centre, darkening
    // from top to bottom with a middle stop at 45 %.
    const auto body = juce::Rectangle<float> (0.78f * s, 0.78f * s).withCentre (centre);
    juce::ColourGradient bodyFill (juce::Colour (0xff2a2a2a), centre.x, centre.y - r, juce::Colour (0xff0f0f0f), centre.x, centre.y + r, false);
    bodyFill.addColour (0.45, juce::Colour (0xff1f1f1f));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawEllipse (body, 1.2f);

    const auto highlight = body.reduced (juce::jmin (1.0f, body.getWidth() / 2));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), body.getTopLeft(),
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), body.getBottomRight(), false));
    g.fillEllipse (highlight);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
    g.drawEllipse (body.reduced (juce::jmin (2.2f, body.getWidth() / 2)), 3.5f);

    // The pointer uses cos and sin with y pointing down, so 3π/4 is lower left: position 0 points
    // lower left, 0.5 gives 3π/2, straight up, and 1 gives 9π/4, lower right, matching the arc's
    // ends. It runs from 0.195 s to 0.3432 s out from the centre.
    const auto p = 3.0f * pi / 4.0f + 1.5f * pi * position;
    const juce::Point<float> direction (std::cos (p), std::sin (p));
    const juce::Line<float> pointer (centre + direction * (0.195f * s), centre + direction * (0.3432f * s));
    const auto thickness = juce::jmax (0.039f * s, 2.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawLine (juce::Line<float> (pointer.getStart() + juce::Point<float> (1, 1), pointer.getEnd() + juce::Point<float> (1, 1)), thickness);
    g.setColour (fill.withAlpha ((juce::uint8) 0xcc));
    g.drawLine (pointer, thickness);

    // The value with two decimals is drawn over a 1 px dark shadow within the body's integer
    // bounds.
    const auto text = juce::String (slider.getValue(), 2);
    const auto textBox = body.getSmallestIntegerContainer();
    g.setFont (juce::Font (juce::jmax (0.1638f * s, 12.0f), juce::Font::bold));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawText (text, textBox.translated (1, 1), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xebeaeaea));
    g.drawText (text, textBox, juce::Justification::centred, false);
}

// Tempo sliders' text boxes get the name "xxTempo", which drawLabel checks for its rounded frame;
// the outline colour is the slider's thumb colour at the moment the box is created.
juce::Label* AppLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    if (dynamic_cast<TempoSlider*> (&slider) != nullptr)
    {
        label->setName ("xxTempo");
        label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::thumbColourId));
    }

    return label;
}

// Combo boxes inside a ChoicePropertyComponent get square corners; those under a ControlBar skip
// the fill and show only the outline, which takes the group title colour while focused and
// enabled. A ComboBoxNoButton stops before the arrow.
void AppLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool buttonDown, int, int, int, int,
                                   juce::ComboBox& box)
{
    const auto corner = hasAncestorOfType<juce::ChoicePropertyComponent> (box) ? 0.0f : 3.0f;
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);

    if (! hasAncestorOfType<ControlBar> (box))
    {
        g.setColour (stateTinted (box.findColour (juce::ComboBox::backgroundColourId), box.findColour (controlPrimaryColourId),
                                  isDisabledInChain (box), buttonDown, box.isMouseOver (true)));
        g.fillRoundedRectangle (bounds, corner);
    }

    g.setColour (showsFocusRing (box) ? box.findColour (groupTitleColourId) : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) }, corner, 1.0f);

    if (dynamic_cast<ComboBoxNoButton*> (&box) != nullptr)
        return;

    // The arrow is a 14 px wide chevron 13 to 27 px from the right edge and 5 px tall around the
    // middle; integer halving puts it on whole pixels.
    const auto h2 = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath ((float) width - 27.0f, h2 - 2.0f);
    arrow.lineTo ((float) width - 20.0f, h2 + 3.0f);
    arrow.lineTo ((float) width - 13.0f, h2 - 2.0f);
    // The arrow's alpha is 0xe6 when enabled and 0x33 when disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

// A ComboBoxNoButton uses a font 65 % of its height, so a 20 px box gets 13 px text.
juce::Font AppLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (dynamic_cast<ComboBoxNoButton*> (&box) != nullptr)
        return juce::Font ((float) box.getHeight() * 0.65f, juce::Font::plain);

    return juce::LookAndFeel_V4::getComboBoxFont (box);
}

void AppLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (dynamic_cast<ComboBoxNoButton*> (&box) == nullptr)
    {
        juce::LookAndFeel_V4::positionComboBoxText (box, label);
        return;
    }

    // With no button to leave room for, the label fills the box less 1 px on each side.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options AppLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    if (dynamic_cast<ComboBoxNoButton*> (&box) == nullptr)
        return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);

    // Item height follows the label but stays between 16 and 22 px, so a 30 px label gives 22 px
    // items.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withItemThatMustBeVisible (box.getSelectedId())
                                     .withMinimumWidth (box.getWidth())
                                     .withMaximumNumColumns (1)
                                     .withStandardItemHeight (juce::jlimit (16, 22, label.getHeight()));
}

void AppLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void AppLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (findColour (surface1ColourId).brighter (0.03f));
    g.fillRect (0, 0, width, height);
}

// Width is the text width rounded up, plus the bar's height, plus 6 px: a 40.2 px caption on a 24
// px bar gives 41 + 24 + 6 = 71.
int AppLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& bar, int index, const juce::String& text)
{
    return (int) std::ceil (getMenuBarFont (bar, index, text).getStringWidthFloat (text)) + bar.getHeight() + 6;
}

void AppLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int index, const juce::String& text,
                                      bool mouseOverItem, bool menuOpen, bool, juce::MenuBarComponent& bar)
{
    // A disabled bar dims the off text colour to half alpha; a hovered or open item fills with the
    // on-colour and picks black or white text by that colour's perceived brightness.
    if (! bar.isEnabled())
    {
        g.setColour (scaledAlpha (bar.findColour (juce::TextButton::textColourOffId), 0.5f));
    }
    else if (mouseOverItem || menuOpen)
    {
        const auto on = bar.findColour (juce::TextButton::buttonOnColourId);
        g.fillAll (on);
        g.setColour (on.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white);
    }
    else
    {
        g.setColour (bar.findColour (juce::TextButton::textColourOffId));
    }

    g.setFont (getMenuBarFont (bar, index, text));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

void AppLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool vertical, int thumbStart, int thumbSize, bool mouseOver, bool)
{
    auto thumb = vertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize)
                          : juce::Rectangle<int> (thumbStart, y, thumbSize, height);
    // The thumb shrinks 1 px per side, or less when under 2 px thick, so the inset never turns it
    // inside out; it is half transparent unless the mouse is over the bar.
    thumb = thumb.reduced (juce::jmin (1, thumb.getWidth() / 2), juce::jmin (1, thumb.getHeight() / 2));

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    if (! mouseOver)
        colour = colour.withAlpha ((juce::uint8) 0x80);
    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

void AppLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int width, int height, bool vertical,
                                                      bool mouseOver, bool dragging)
{
    g.setColour (findColour (surface1ColourId));
    g.fillRect (0, 0, width, height);

    // While hovered or dragged, a translucent darkened primary strip covers the bar, inset 1 px
    // across its thickness.
    if (mouseOver || dragging)
    {
        g.setColour (findColour (controlPrimaryColourId).darker (0.4f).withAlpha ((juce::uint8) 0x80));
        if (vertical)
            g.fillRect (1, 0, juce::jmax (width - 2, 0), height);
        else
            g.fillRect (0, 1, width, juce::jmax (height - 2, 0));
    }
}

//==============================================================================
juce::Colour AppLookAndFeel::getAlertAccentColour (juce::MessageBoxIconType type, const juce::Component& alert)
{
    // NoIcon and any other type fall back to the alert's own outline colour.
    switch (type)
    {
        case juce::MessageBoxIconType::QuestionIcon: return juce::Colour (0xffd5d080);
        case juce::MessageBoxIconType::WarningIcon:  return juce::Colour (0xffda5151);
        case juce::MessageBoxIconType::InfoIcon:     return juce::Colour (0xff54c4f1);
        case juce::MessageBoxIconType::NoIcon:
        default:                                     return alert.findColour (juce::AlertWindow::outlineColourId);
    }
}

// Extra width grows by 4 px for each character the longest line has beyond 55, up to 320: 80
// characters give 4 × 80 - 220 = 100, 55 or fewer give 0, 135 or more give 320.
int AppLookAndFeel::getAlertExtraWidth (const juce::String& message)
{
    if (message.isEmpty())
        return 0;

    juce::StringArray lines;
    lines.addLines (message);
    int longest = 0;
    for (const auto& line : lines)
        longest = juce::jmax (longest, line.length());

    return juce::jlimit (0, 320, 4 * longest - 220);
}

namespace
{
/** An alert that keeps its text clear of the icon and its width for long lines: the framework
    lays alerts out again whenever their look changes, so the adjustment follows every layout. */
class AdjustedAlertWindow : public juce::AlertWindow
{
public:
    AdjustedAlertWindow (const juce::String& title, juce::MessageBoxIconType type, juce::Component* associated)
        : juce::AlertWindow (title, {}, type, associated), iconType (type)
    {
    }

    void lookAndFeelChanged() override
    {
        juce::AlertWindow::lookAndFeelChanged();
        adjustLayout();
    }

    // Shifts every button 20 px right and marks it "HasFocus" for drawButtonBackground; moves
    // read-only text blocks out to x = 120 when there is an icon and widens them by extraWidth;
    // then grows the window by the sum of the shift and extraWidth, half on each side, moving the
    // buttons so they stay centred.
    void adjustLayout()
    {
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                button->setTopLeftPosition (button->getX() + 20, button->getY());
                button->getProperties().set ("HasFocus", true);
            }

        // shift is the largest move any block needed: a block at x = 30 needs 90, and with
        // extraWidth 100 the window grows by 190, its left edge moving 95 px left and the buttons
        // 95 px right.
        int shift = 0;
        for (auto* child : getChildren())
        {
            auto* block = dynamic_cast<juce::TextEditor*> (child);
            if (block == nullptr || ! block->isReadOnly())
                continue;

            if (iconType != juce::MessageBoxIconType::NoIcon && block->getX() < 120)
            {
                shift = juce::jmax (shift, 120 - block->getX());
                block->setTopLeftPosition (120, block->getY());
            }

            if (extraWidth > 0)
                block->setSize (juce::jmax (0, block->getWidth() + extraWidth), block->getHeight());
        }

        if (const auto total = shift + extraWidth; total > 0)
        {
            setBounds (getX() - total / 2, getY(), getWidth() + total, getHeight());
            for (auto* child : getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    button->setTopLeftPosition (button->getX() + total / 2, button->getY());
        }
    }

    // createAlertWindow sets this before its adjustLayout call; at zero the text blocks keep their
    // width.
    int extraWidth = 0;

private:
    const juce::MessageBoxIconType iconType;
};
} // namespace

// Builds the alert with the framework's return values and keys: one button returns 0 on Escape or
// Return; two buttons return 1 with Return and 0 with Escape, each also on its first letter; three
// return 1, 2 and 0, Escape going to the third. The caller owns the returned window.
juce::AlertWindow* AppLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associated)
{
    auto* alert = new AdjustedAlertWindow (title, iconType, associated);

    // The framework's buttons and keys.
    if (numButtons == 1)
    {
        alert->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        // Shortcuts are the lower-cased first characters of the first two captions; when both
        // start with the same letter the second button gets no shortcut, so one key never triggers
        // two buttons.
        const juce::KeyPress key1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress key2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);
        if (key1 == key2)
            key2 = juce::KeyPress();

        if (numButtons == 2)
        {
            alert->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), key1);
            alert->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), key2);
        }
        else if (numButtons == 3)
        {
            alert->addButton (button1, 1, key1);
            alert->addButton (button2, 2, key2);
            alert->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    if (message.isNotEmpty())
        alert->addTextBlock (message);

    alert->setAlwaysOnTop (true);
    // extraWidth must be set before adjustLayout so that first layout already widens the window
    // for long lines.
    alert->extraWidth = getAlertExtraWidth (message);
    alert->adjustLayout();
    return alert;
}

// Draws a gradient background, a 2 px frame in the alert type's accent colour, an 80 px icon at
// (10, 10) from embedded SVG data when the type has one, and the text moved 20 px right, 90 px
// more beside an icon.
void AppLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    const auto type = alert.getAlertType();
    const auto accent = getAlertAccentColour (type, alert);
    const auto w = (float) alert.getWidth(), h = (float) alert.getHeight();
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);

    g.setGradientFill (juce::ColourGradient (background.brighter (0.1f), 0.5f * juce::jmax (0.0f, w - 2.0f), 0.0f,
                                             background.darker (0.05f), 0.55f * juce::jmax (0.0f, w - 2.0f),
                                             juce::jmax (0.0f, h - 2.0f), false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 3.0f, 2.0f);

    int indent = 0;
    const char* iconData = nullptr;
    int iconSize = 0;

    switch (type)
    {
        case juce::MessageBoxIconType::QuestionIcon: iconData = BinaryData::alert_question_svg; iconSize = BinaryData::alert_question_svgSize; break;
        case juce::MessageBoxIconType::WarningIcon:  iconData = BinaryData::alert_warning_svg;  iconSize = BinaryData::alert_warning_svgSize; break;
        case juce::MessageBoxIconType::InfoIcon:     iconData = BinaryData::alert_info_svg;     iconSize = BinaryData::alert_info_svgSize; break;
        case juce::MessageBoxIconType::NoIcon:
        default: break;
    }

    if (iconData != nullptr)
    {
        indent = 90;
        // Icon data that does not parse, or parses to an empty size, draws nothing, but the 90 px
        // indent still applies.
        if (auto picture = juce::Drawable::createFromImageData (iconData, (size_t) iconSize))
            if (picture->getWidth() > 0 && picture->getHeight() > 0)
                picture->drawWithin (g, { 10.0f, 10.0f, 80.0f, 80.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    layout.draw (g, juce::Rectangle<int> (textArea.getX() + indent + 20, textArea.getY(),
                                          textArea.getWidth() - indent, textArea.getHeight()).toFloat());
}

// Main window bars use surface 1 with dimmed text on the left; other windows use a darkened
// primary bar with surface-coloured text, left or centred as asked. A zero-sized bar draws
// nothing.
void AppLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool titleOnLeft)
{
    if (width == 0 || height == 0)
        return;

    const bool isMain = dynamic_cast<MainWindow*> (&window) != nullptr;
    const auto background = isMain ? findColour (surface1ColourId) : window.findColour (controlPrimaryColourId).darker (0.1f);
    const auto textColour = isMain ? window.findColour (onSurfaceColourId).withAlpha ((juce::uint8) 0xb2) : findColour (surface1ColourId);
    const bool onLeft = isMain || titleOnLeft;

    g.setColour (background);
    g.fillAll();

    // The font is 58 % (main window) or 70 % (others) of the bar height, truncated to whole
    // pixels: a 30 px bar gives 17 or 21.
    const juce::Font font ((float) (int) ((isMain ? 0.58f : 0.7f) * (float) height), juce::Font::plain);
    g.setFont (font);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (window.getName()));

    int iconHeight = 0, iconWidth = 0;
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconHeight = height - 8;
        // The icon is 8 px shorter than the bar and its width follows the image's aspect ratio,
        // plus 4 px: a 32 by 16 icon on a 30 px bar becomes 22 tall and 48 wide.
        iconWidth = iconHeight * icon->getWidth() / icon->getHeight() + 4;
    }

    // The icon-and-text box is capped at the title space and, if centring pushes it past the right
    // end, slid back so it ends there.
    auto boxWidth = juce::jmin (textWidth + iconWidth, titleSpaceW);
    auto x = onLeft ? titleSpaceX : juce::jmax (titleSpaceX, (width - boxWidth) / 2);
    if (x + boxWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - boxWidth;

    if (icon != nullptr && iconWidth > 0)
    {
        // Inactive windows draw the icon at 60 % opacity.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, x, (height - iconHeight) / 2, iconWidth, iconHeight, juce::RectanglePlacement::centred, false);
        x += iconWidth + 5;
        boxWidth -= iconWidth;
    }

    g.setColour (textColour);
    g.drawText (window.getName(), x, 0, boxWidth, height, juce::Justification::centredLeft, true);
}

// Shapes are drawn in a unit square and scaled to fit at paint time; maximise shows a plus, and
// when toggled an outline shape stroked 30 units wide in a 0 to 145 unit space. An unknown button
// type gives nullptr; otherwise the caller owns the new button.
juce::Button* AppLookAndFeel::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.15f);
        return new AppLnF_DocWindowButton ("minimise", shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, 0.15f);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.15f);

        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);
        return new AppLnF_DocWindowButton ("maximise", shape, fullScreen);
    }

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.15f);
        return new AppLnF_DocWindowButton ("close", shape, shape);
    }

    return nullptr;
}

void AppLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                                    int titleBarW, int titleBarH, juce::Button* minimise,
                                                    juce::Button* maximise, juce::Button* close, bool onLeft)
{
    // Buttons are 1.2 times as wide as tall; close goes at the outer end, then minimise and
    // maximise on the left or maximise and minimise on the right, moving inward. A null button is
    // skipped without leaving a gap.
    const auto buttonH = juce::jmin (titleBarH - titleBarY, titleBarH);
    const auto buttonW = (int) (1.2f * (float) buttonH);
    const bool resizable = window.isResizable();

    auto x = onLeft ? titleBarX + 2 : titleBarX + titleBarW - buttonW;
    // Resizable windows move right-side buttons 3 px in and all buttons 1 px down; otherwise the
    // inward move is 1 px.
    x -= (resizable && ! onLeft) ? 3 : 1;
    const auto y = titleBarY + (resizable ? 1 : 0);
    const auto step = onLeft ? buttonW : -buttonW;

    for (auto* button : { close, onLeft ? minimise : maximise, onLeft ? maximise : minimise })
    {
        if (button == nullptr)
            continue;

        button->setBounds (x, y, buttonW, buttonH);
        x += step;
    }
}

void AppLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border,
                                                juce::ResizableWindow&)
{
    g.setColour (findColour (controlPrimaryColourId).darker (0.4f));
    // A 1 px frame one pixel outside the area the border encloses, in the darkened primary colour.
    g.drawRect (border.getLeft() - 1, border.getTop() - 1,
                juce::jmax (0, width - border.getLeftAndRight() + 2), juce::jmax (0, height - border.getTopAndBottom() + 2), 1);
}

juce::Rectangle<int> AppLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // Only the layout's size is used here, so it is measured in black.
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 18.0f), h = (int) (layout.getHeight() + 8.0f);

    // Tooltips open on the side away from the centre of the area: 24 px right of a pointer in the
    // left half or left of it in the right half, 6 px below in the upper half or above in the
    // lower half, then clamped into the area.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void AppLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Forced opaque, whatever alpha the theme gives the tooltip background.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId).withAlpha (1.0f));
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

void AppLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::LookAndFeel_V2::drawBubble (g, bubble, tip, body);
}

void AppLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                               juce::Image& cachedImage)
{
    // The drop shadow is rendered once into the image the CallOutBox keeps and reused on later
    // paints; it is rendered again only once that image is null.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xb2), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (findColour (tooltipSurfaceColourId).withAlpha (1.0f));
    g.fillPath (path);
    g.setColour (findColour (controlPrimaryColourId).withAlpha (1.0f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

void AppLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String& filename,
                                         juce::Image* icon, const juce::String& sizeText, const juce::String& dateText,
                                         bool isDirectory, bool selected, int, juce::DirectoryContentsDisplayComponent& list)
{
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    // Colours come from the list when it is a Component, falling back to this look and feel.
    const auto colour = [this, listComponent] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };
    const auto highlight = colour (juce::DirectoryContentsDisplayComponent::highlightColourId);

    if (selected)
        g.fillAll (highlight);

    // The icon takes the colour in force: one that reads on the highlight.
    g.setColour (selected && highlight.getPerceivedBrightness() < 0.5f ? juce::Colours::white : juce::Colours::black);
    constexpr int x = 32;

    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, x - 4, height - 4, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, { 2.0f, 2.0f, x - 4.0f, (float) height - 4.0f },
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setColour (colour (selected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                  : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont ((float) height * 0.7f);

    // Wide file rows get three columns: the name up to 70 % of the width, the size right-aligned
    // ending 8 px before the 80 % mark, and the date from 80 % to 8 px before the end. At width
    // 600 the size spans 420 to 472 and the date 480 to 592.
    if (width > 450 && ! isDirectory)
    {
        const auto sizeX = juce::roundToInt ((float) width * 0.7f), dateX = juce::roundToInt ((float) width * 0.8f);
        g.drawFittedText (filename, x, 0, sizeX - x, height, juce::Justification::centredLeft, 1);
        g.setFont ((float) height * 0.5f);
        g.setColour (juce::Colour (0xff555555));
        g.drawFittedText (sizeText, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (dateText, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
    else
    {
        // Folders and narrow rows show only the name, given at least 5 px.
        g.drawFittedText (filename, x, 0, juce::jmax (width - x, 5), height, juce::Justification::centredLeft, 1);
    }
}

void AppLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                                 juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* upButton)
{
    auto w = browser.getWidth();
    const auto h = browser.getHeight();

    // The preview takes the right third; everything else then fits in the remaining width less 4
    // px.
    if (preview != nullptr)
    {
        preview->setBounds (w - w / 3, 0, w / 3, h);
        w -= w / 3 + 4;
    }

    if (pathBox != nullptr)
        pathBox->setBounds (0, 0, w - 39, 22);
    if (upButton != nullptr)
        upButton->setBounds (w - 35, 0, 35, 22);

    int y = 26;
    const bool nameShown = filenameBox != nullptr && filenameBox->isVisible();

    if (auto* listComponent = dynamic_cast<juce::Component*> (list))
    {
        // The list starts at y = 26, below the 22 px path row; when the filename box shows, 30 px
        // are left under the list for that 22 px box 4 px lower, indented 50 px.
        listComponent->setBounds (0, 26, w, nameShown ? h - 56 : h - 26);
        y = listComponent->getBottom() + 4;
    }

    if (nameShown)
        filenameBox->setBounds (50, y, w - 50, 22);
}

//==============================================================================
AppLnF_DocWindowButton::AppLnF_DocWindowButton (const juce::String& name, juce::Path normalShape, juce::Path toggledShape)
    : juce::Button (name), m_normalShape (std::move (normalShape)), m_toggledShape (std::move (toggledShape))
{
}

// On the main window the background is surface 1 and the shape primary, elsewhere the reverse.
// Hover and press blend 8 % and 14 % of the shape colour into the background, which is filled only
// in those states; a disabled button greys its shape instead.
void AppLnF_DocWindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto surface1 = findColour (AppLookAndFeel::surface1ColourId);
    const auto primary = findColour (AppLookAndFeel::controlPrimaryColourId);

    // The main window's title bar is drawn in the surface colours, dialogs' in the primary one.
    const bool onMainWindow = dynamic_cast<MainWindow*> (getParentComponent()) != nullptr;
    auto background = onMainWindow ? surface1 : primary;
    auto shape = onMainWindow ? primary : surface1;

    if (isDisabledInChain (*this))
    {
        shape = shape.overlaidWith (juce::Colour (0xFF808080).withAlpha (0.6f));
    }
    else
    {
        const auto weight = down ? 0.14f : (highlighted ? 0.08f : 0.0f);
        background = background.overlaidWith (shape.withAlpha (weight));
    }

    g.setColour (background);
    if (highlighted || down)
        g.fillAll();

    auto path = getToggleState() ? m_toggledShape : m_normalShape;
    const auto h = (float) getHeight();
    // The shape sits in a centred square as tall as the button, trimmed by 30 % of the height on
    // each side: a 30 px button draws it in 12 by 12 px, scaled keeping its proportions.
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (h, h).reduced (0.3f * h);
    path.applyTransform (path.getTransformToScaleToFit (area, true));

    g.setColour (shape);
    g.fillPath (path);
}

//==============================================================================
bool isDisabledInChain (const juce::Component& component)
{
    // Starts with the component itself, so either it or any disabled ancestor counts.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return true;

    return false;
}

// The disabled overlay is a fixed grey at 0x4c alpha, about 30 %; otherwise the tint colour gets
// alpha 0x0a when pressed, 0x29 when hovered and 0x14 at rest, pressed winning over hovered.
juce::Colour stateTint (juce::Colour tintSource, bool disabled, bool pressed, bool hovered)
{
    if (disabled)
        return juce::Colour (0x4c808080);

    return tintSource.withAlpha ((juce::uint8) (pressed ? 0x0a : (hovered ? 0x29 : 0x14)));
}

juce::Colour stateTinted (juce::Colour base, juce::Colour tintSource, bool disabled, bool pressed, bool hovered)
{
    return base.overlaidWith (stateTint (tintSource, disabled, pressed, hovered));
}

// The grey follows the colour's brightness but stays between 0.2 and 0.7, so a disabled fill never
// turns black or white.
juce::Colour disabledGrey (juce::Colour colour)
{
    return juce::Colour::greyLevel (juce::jlimit (0.2f, 0.7f, colour.getBrightness()));
}

bool showsFocusRing (const juce::Component& component)
{
    // Only the component that itself holds focus shows the ring, not a parent of the focused
    // child, and only while enabled.
    return component.hasKeyboardFocus (false) && component.isEnabled();
}

// One tick for each 0.1 of the range, evenly spaced from startX to endX inclusive, with every
// odd-indexed tick long and labelled. For a range 0.5 to 1.5 over x 0 to 100: count 10, step 10,
// eleven ticks at 0, 10, ..., 100, labels every 0.2 from 0.6.
std::vector<TempoTick> makeTempoTicks (float startX, float endX, double minimum, double maximum)
{
    std::vector<TempoTick> ticks;
    const auto count = (int) ((maximum - minimum) * 10.0);

    // Less than a tenth of range would make the step infinite.
    if (count < 1 || endX < startX)
        return ticks;

    const auto step = (endX - startX) / (float) count;
    // Values are counted in hundredths as integers so labels do not drift with repeated float
    // additions; a minimum of 0.5 starts at 50.
    auto v = (int) (minimum * 100.0);
    int index = 0;

    // The 0.001 slack admits the last tick at endX despite rounding in the repeated float
    // additions.
    for (auto x = startX; x <= endX + 0.001f; x += step, v += 10, ++index)
    {
        const bool isLong = (index % 2) == 1;
        ticks.push_back ({ (int) x, isLong, isLong ? juce::String ((double) v / 100.0) : juce::String() });
    }

    return ticks;
}

juce::Font makeDefaultUiFont()
{
    return juce::Font ("Roboto", juce::Font::getDefaultStyle(), 13.0f);
}

juce::Font makeCaptionFont()
{
    juce::Font font (16.0f, juce::Font::plain);
    font.setTypefaceStyle ("Regular");
    return font;
}

// Returns the label for chaining; with no owner the caption style is applied but nothing is
// attached.
juce::Label& attachCaptionLabel (juce::Label& label, juce::Component* owner, bool onLeft)
{
    label.setFont (makeCaptionFont());
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);

    if (owner != nullptr)
        label.attachToComponent (owner, onLeft);

    return label;
}

juce::Font setMarkerTrackFont (int laneHeight)
{
    // Lane font is 90 % of the lane height, kept within 12 to 100 px: a 20 px lane gives 18 and a
    // 10 px lane 12.
    return juce::Font (juce::jlimit (12.0f, 100.0f, 0.9f * (float) laneHeight), juce::Font::plain);
}

juce::DrawableButton* createDropDownArrowButton()
{
    // The caller owns the returned button; the chevron's colour is read once here, from the new
    // button before it has any parent.
    auto* button = new juce::DrawableButton ("dwn", juce::DrawableButton::ImageOnButtonBackground);
    button->setEdgeIndent (3);

    juce::Path chevron;
    chevron.addLineSegment ({ 0.1f, 0.3f, 0.5f, 0.8f }, 0.15f);
    chevron.addLineSegment ({ 0.9f, 0.3f, 0.5f, 0.8f }, 0.15f);

    juce::DrawablePath image;
    image.setPath (chevron);
    image.setFill (button->findColour (juce::TextButton::textColourOffId));
    button->setImages (&image);
    return button;
}

void fillSurfaceGradient (const juce::LookAndFeel& lookAndFeel, juce::Graphics& g,
                          juce::Rectangle<int> area, float heightFactor)
{
    const auto c = lookAndFeel.findColour (AppLookAndFeel::surface2ColourId);
    // The gradient runs from slightly bright near the top middle to slightly dark at height ×
    // heightFactor, so a factor of 2 leaves the bottom of the area roughly half-way between the
    // two colours.
    g.setGradientFill (juce::ColourGradient (c.brighter (0.1f), 0.5f * (float) area.getWidth(), 0.0f,
                                             c.darker (0.05f), 0.55f * (float) area.getWidth(),
                                             (float) area.getHeight() * heightFactor, false));
    g.fillRect (area);
}

// Returns 16 opaque random variations of base, each kept only if it lies at least threshold from
// every colour kept so far, with RGB scaled to 0..1. The threshold starts at 0.2 and halves about
// every hundred attempts, successful or not, so acceptance gets easier the longer the loop runs.
std::vector<juce::Colour> makeRandomColourVariations (juce::Colour base)
{
    constexpr double scale = 1.0 / 1073741824.0; // 2^-30: rand() up to 2^31 spans +-1 around the base

    // Each channel is the base value moved by a random amount from std::rand, then clamped to
    // 0..255.
    auto channel = [scale] (juce::uint8 value)
    {
        const auto v = ((double) value / 256.0 - 0.5 + (double) std::rand() * scale) * 256.0;
        return (juce::uint8) juce::jlimit (0, 255, (int) v);
    };

    std::vector<juce::Colour> result;
    double threshold = 0.2;
    int attempts = 0;

    while (result.size() < 16)
    {
        if (attempts >= 100)
        {
            threshold *= 0.5;
            attempts = 0;
        }
        else
        {
            ++attempts;
        }

        const auto r = channel (base.getRed());
        const auto g = channel (base.getGreen());
        const auto b = channel (base.getBlue());
        const auto candidate = juce::Colour (r, g, b, (juce::uint8) 0xFF);

        const bool farEnough = std::all_of (result.begin(), result.end(), [&] (juce::Colour other)
        {
            const auto dr = (double) (r - other.getRed()) / 256.0;
            const auto dg = (double) (g - other.getGreen()) / 256.0;
            const auto db = (double) (b - other.getBlue()) / 256.0;
            return std::sqrt (dr * dr + dg * dg + db * db) >= threshold;
        });

        if (farEnough)
            result.push_back (candidate);
    }

    return result;
}

juce::Colour lightenForWaveform (juce::Colour colour)
{
    return colour.brighter (0.4f);
}

juce::Colour washWithWhite (juce::Colour colour)
{
    return colour.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
}

void makeWaveformColourPalette (const AppLookAndFeel& lookAndFeel, bool wash, std::vector<juce::Colour>& out)
{
    // out is replaced by 16 variations of the brightened waveform colour; wash then lays 40 %
    // white over each one.
    out = makeRandomColourVariations (lightenForWaveform (lookAndFeel.findColour (AppLookAndFeel::audioWaveformColourId)));

    if (wash)
        for (auto& colour : out)
            colour = washWithWhite (colour);
}

// Draws a background rounded by half the bar height; progress from 0 to 1 fills a square-ended bar
// from the left, so 0.25 on a 200 px bar fills 50 px, and any other value draws moving stripes.
// Text is drawn in a colour that contrasts with both bar colours.
void drawLinearProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                            double progress, const juce::String& text)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (background);
    g.fillRoundedRectangle (bar.getLocalBounds().toFloat(), (float) (bar.getHeight() / 2));

    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour (foreground);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) (width * progress), (float) height));
    }
    else if (width > 0 && height > 0)
    {
        // Stripes that move one pixel left every 15 ms, wrapping every s pixels.
        const auto s = 2 * height;
        // Example: height 10 gives s = 20; at counter 450, 450 / 15 = 30 and 30 mod 20 = 10, so
        // the first stripe starts at x = -10. Each stripe is s/2 wide, its top edge s/2 right of
        // its bottom edge.
        const auto p = (int) ((juce::Time::getMillisecondCounter() / 15) % (juce::uint32) s);

        juce::Path stripes;
        for (auto x = (float) -p; x < (float) (width + s); x += (float) s)
            stripes.addQuadrilateral (x, 0.0f, x + (float) s * 0.5f, 0.0f,
                                      x, (float) height, x - (float) s * 0.5f, (float) height);

        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics ig (image);
            ig.setColour (foreground);
            ig.fillRect (bar.getLocalBounds());
        }

        g.setTiledImageFill (image, 0, 0, 1.0f);
        g.fillPath (stripes);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.8f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

// Bold 15 px centred text at most 400 px wide; text without line breaks gets balanced line
// lengths, and text with breaks gets plain wrapping.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    constexpr float maxWidth = 400.0f;

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (15.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    if (text.containsChar ('\n'))
        layout.createLayout (s, maxWidth);
    else
        layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

// Replaces each character the chord face encodes with the text shown for it and copies all others;
// the buffer is preallocated slightly above the input size because replacements can be longer than
// the characters they replace.
juce::String mapChordSymbolText (const juce::String& text)
{
    juce::String shown;
    shown.preallocateBytes (text.getNumBytesAsUTF8() + 8);

    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        const auto c = *t;
        const auto* entry = std::find_if (std::begin (chordFaceCharacters), std::end (chordFaceCharacters),
                                          [c] (const ChordFaceCharacter& e) { return e.code == c; });

        if (entry != std::end (chordFaceCharacters))
            shown << juce::String::fromUTF8 (entry->shown);
        else
            shown << juce::String::charToString (c);
    }

    return shown;
}
