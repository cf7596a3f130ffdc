#include "ui/look/AppLookAndFeel.h"

#include "ui/look/AppTheme.h"
#include "ui/main/MainWindow.h"

#include <BinaryData.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>

namespace
{
constexpr std::array<const char*, AppLookAndFeel::numThemeColours> themeColourNames {
    "Surface 0", "Surface 1", "Surface 2", "On Surface", "Control Primary", "On Primary",
    "Control Surface", "On Control", "ControlBar Text", "Group Title", "ControlBar Surface",
    "On ControlBar", "Menu Surface", "On Menu", "Tooltip Surface", "On Tooltip",
    "Audio Waveform BG", "Audio Waveform", "Playhead", "Display Screen", "On Display Screen",
    "Time Bar BG", "On Time Bar", "Outline", "Drag Reference Line", "Bar Line Color"
};

juce::Typeface::Ptr loadTypeface (const void* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

/** The chord code's own characters and what the stand-in chord face shows for each. */
struct ChordFaceCharacter { juce::juce_wchar code; const char* shown; };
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

int AppLookAndFeel::getThemeColourId (const juce::String& name)
{
    for (int k = 0; k < numThemeColours; ++k)
        if (name == themeColourNames[(size_t) k])
            return surface0ColourId + k;

    return 0;
}

std::array<juce::uint32, AppLookAndFeel::numThemeColours> AppLookAndFeel::getDefaultThemeColours()
{
    const juce::Colour controlPrimary (0xFFCEAF5A), onSurface (0xDEFFFFFF), surface1 (0xFF1B1B1B);

    std::array<juce::Colour, numThemeColours> c;
    auto set = [&c] (int id, juce::Colour colour) { c[(size_t) (id - surface0ColourId)] = colour; };

    set (surface0ColourId, juce::Colour (0xFF121212));
    set (surface1ColourId, surface1);
    set (surface2ColourId, juce::Colour (0xFF252525));
    set (onSurfaceColourId, onSurface);
    set (controlPrimaryColourId, controlPrimary);
    set (onPrimaryColourId, juce::Colour (0xFF000000));
    set (controlSurfaceColourId, juce::Colour (0xFF363640));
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

    std::array<juce::uint32, numThemeColours> argb {};
    for (size_t k = 0; k < c.size(); ++k)
        argb[k] = c[k].getARGB();
    return argb;
}

//==============================================================================
AppLookAndFeel::AppLookAndFeel (AppTheme* theme)
{
    setThemeColours (nullptr);

    tempoThumbShape.startNewSubPath (0.0f, 0.0f);
    tempoThumbShape.lineTo (14.0f, 0.0f);
    tempoThumbShape.lineTo (14.0f, 4.8f);
    tempoThumbShape.lineTo (7.0f, 12.0f);
    tempoThumbShape.lineTo (0.0f, 4.8f);
    tempoThumbShape.closeSubPath();
    tempoThumbShape.setUsingNonZeroWinding (true);

    defaultSansTypeface = loadTypeface (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize);
    condensedTypeface = loadTypeface (BinaryData::RobotoCondensedRegular_ttf, BinaryData::RobotoCondensedRegular_ttfSize);
    uiTypeface = defaultSansTypeface;
    chordSymbolTypeface = loadTypeface (BinaryData::ChordSymbols_ttf, BinaryData::ChordSymbols_ttfSize);
    scriptMusicTypeface = loadTypeface (BinaryData::ScriptMusic_ttf, BinaryData::ScriptMusic_ttfSize);

    setDefaultSansSerifTypeface (defaultSansTypeface);

    if (theme != nullptr)
        SetTheme (theme);
}

AppLookAndFeel::~AppLookAndFeel()
{
    SetTheme (nullptr);
}

void AppLookAndFeel::SetTheme (AppTheme* theme)
{
    if (m_theme == theme)
        return;

    if (m_theme != nullptr && m_theme->getLookAndFeel() == this)
        m_theme->setLookAndFeel (nullptr);

    m_theme = theme;

    if (m_theme != nullptr)
    {
        m_theme->setLookAndFeel (this);
        m_theme->applyToLookAndFeel();
    }
}

juce::Colour AppLookAndFeel::getThemeColour (const juce::String& name) const
{
    const auto id = getThemeColourId (name);
    return id != 0 ? findColour (id) : juce::Colour();
}

//==============================================================================
void AppLookAndFeel::setThemeColours (const juce::uint32* argb)
{
    const auto defaults = getDefaultThemeColours();
    const auto* source = argb != nullptr ? argb : defaults.data();

    for (int k = 0; k < numThemeColours; ++k)
        setColour (surface0ColourId + k, juce::Colour (source[k]));

    auto theme = [this] (int id) { return findColour (id); };
    const auto surface0 = theme (surface0ColourId), surface1 = theme (surface1ColourId);
    const auto surface2 = theme (surface2ColourId), onSurface = theme (onSurfaceColourId);
    const auto primary = theme (controlPrimaryColourId), onPrimary = theme (onPrimaryColourId);
    const auto controlSurface = theme (controlSurfaceColourId), onControl = theme (onControlColourId);
    const auto groupTitle = theme (groupTitleColourId), outline = theme (themeOutlineColourId);
    const auto waveform = theme (audioWaveformColourId);
    const juce::Colour none (0x00000000);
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
    const auto base = item.findColour (controlBarTextColourId);
    const auto factor = isDisabledInChain (item) ? 0.4f : 0.6f;
    g.setColour (base.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (base.getAlpha() * factor))));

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
AppLnF_DocWindowButton::AppLnF_DocWindowButton (const juce::String& name, juce::Path normalShape, juce::Path toggledShape)
    : juce::Button (name), m_normalShape (std::move (normalShape)), m_toggledShape (std::move (toggledShape))
{
}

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
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (h, h).reduced (0.3f * h);
    path.applyTransform (path.getTransformToScaleToFit (area, true));

    g.setColour (shape);
    g.fillPath (path);
}

//==============================================================================
bool isDisabledInChain (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return true;

    return false;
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
    return juce::Font (juce::jlimit (12.0f, 100.0f, 0.9f * (float) laneHeight), juce::Font::plain);
}

juce::DrawableButton* createDropDownArrowButton()
{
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
    g.setGradientFill (juce::ColourGradient (c.brighter (0.1f), 0.5f * (float) area.getWidth(), 0.0f,
                                             c.darker (0.05f), 0.55f * (float) area.getWidth(),
                                             (float) area.getHeight() * heightFactor, false));
    g.fillRect (area);
}

std::vector<juce::Colour> makeRandomColourVariations (juce::Colour base)
{
    constexpr double scale = 1.0 / 1073741824.0; // 2^-30: rand() up to 2^31 spans +-1 around the base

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
    out = makeRandomColourVariations (lightenForWaveform (lookAndFeel.findColour (AppLookAndFeel::audioWaveformColourId)));

    if (wash)
        for (auto& colour : out)
            colour = washWithWhite (colour);
}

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
