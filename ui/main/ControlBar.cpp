/*
 * Builds the control bar. One item factory fills both toolbars with its default sets, then the
 * snap chooser, the count-in options button and the play button are found in them by id and wired
 * up. The snap chooser, the beats model and the transport are kept in step through listener
 * callbacks, with combo ids one above the snapping values. computeLayout splits the width into two
 * side bands around the display, and the destructor unhooks every listener before tearing the
 * children down.
 */
#include "ui/main/ControlBar.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/ComboBoxToolbarItem.h"
#include "ui/practice/CountInOptionsPopup.h"

ControlBar::ControlBar (DspDataModel& dspModel, TransportModel& transportModel, BeatsDataModel& beatsModel,
                        ChordsDataModel& chordsModel, juce::ApplicationCommandManager& commands)
    : commandManager (commands),
      transport (transportModel),
      beats (beatsModel),
      dsp (dspModel)
{
    m_itemFactory = std::make_unique<ControlBarItemFactory> (commandManager, dsp);

    addAndMakeVisible (m_leftToolbar);
    // getDefaultItemSet picks its item list by this index, so it must be set before each
    // addDefaultItems call.
    m_itemFactory->setToolbarIndex (0);
    m_leftToolbar.addDefaultItems (*m_itemFactory);
    addAndMakeVisible (m_rightToolbar);
    m_itemFactory->setToolbarIndex (1);
    m_rightToolbar.addDefaultItems (*m_itemFactory);

    // The toolbars draw with the control bar's look-and-feel, inherited as its children.
    for (auto* toolbar : { &m_leftToolbar, &m_rightToolbar })
        toolbar->setStyle (juce::Toolbar::iconsWithText);

    if (auto* snapItem = dynamic_cast<ComboBoxToolbarItem*> (findItem (ControlBarItemFactory::snapId)))
    {
        m_snapComboBox = &snapItem->getComboBox();
        m_snapComboBox->addListener (this);
        // Combo ids are the snapping value plus 1 because id 0 means nothing selected; the async
        // notice comes back through comboBoxChanged.
        m_snapComboBox->setSelectedId (static_cast<int> (beats.GetSnapping()) + 1, juce::sendNotificationAsync);
    }

    m_timeDisplay = std::make_unique<TimeAndOverviewItem> (beats, transport, chordsModel, dsp);
    addAndMakeVisible (*m_timeDisplay);

    if (auto* options = dynamic_cast<juce::Button*> (findItem (ControlBarItemFactory::countInOptionsId)))
        options->onClick = [this] { showCountInOptions(); };

    transport.addListener (this);
    beats.addListener (this);
    // Starts the bar as if no source were loaded, with the display disabled and play untoggled;
    // m_timeDisplay must exist by this point.
    playStateChanged (TransportModel::PlayState::NoSource);
}

ControlBar::~ControlBar()
{
    transport.removeListener (this);
    beats.removeListener (this);
    // The snap combo box belongs to a toolbar item, so it is unhooked before the toolbars are
    // cleared.
    if (m_snapComboBox != nullptr)
        m_snapComboBox->removeListener (this);

    m_snapComboBox = nullptr;
    m_itemFactory.reset();
    m_rightToolbar.clear();
    m_timeDisplay.reset();
    m_leftToolbar.clear();
}

juce::ToolbarItemComponent* ControlBar::findItem (int itemId)
{
    for (auto* toolbar : { &m_leftToolbar, &m_rightToolbar })
        for (int i = 0; i < toolbar->getNumItems(); ++i)
            if (toolbar->getItemId (i) == itemId)
                return toolbar->getItemComponent (i);

    return nullptr;
}

//==============================================================================
ControlBar::Layout ControlBar::computeLayout (int w, int h, bool iconsWithText)
{
    // Each side band gets half of what is left after 270 pixels, but at least 100. A width of 800
    // gives 265 per side and a 270-wide display; a width of 400 gives 100 per side and 200 for the
    // display.
    const auto side = (w - 270) / 2 >= 101 ? (w - 270) / 2 : 100;
    const auto t = juce::jmin (iconsWithText ? 46 : 36, h);
    const auto left = juce::jmin (w, side);
    // On a bar narrower than 200 the right band takes only the remainder: width 150 leaves it 50
    // and the display 0.
    const auto right = juce::jmin (w - left, side);
    const auto top = juce::jmin (h, 5);

    Layout layout;
    layout.leftToolbar = { 0, (h - t) / 2, left, t };
    layout.rightToolbar = { w - right, (h - t) / 2, right, t };
    // The display is inset by up to 5 pixels at top and bottom: a 60-high bar gives it y 5 and
    // height 50.
    layout.display = { left, top, w - left - right, h - top - juce::jmin (h - top, 5) };
    return layout;
}

void ControlBar::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight(), m_leftToolbar.getStyle() == juce::Toolbar::iconsWithText);
    m_leftToolbar.setBounds (layout.leftToolbar);
    m_rightToolbar.setBounds (layout.rightToolbar);
    m_timeDisplay->setBounds (layout.display);
}

void ControlBar::paint (juce::Graphics& g)
{
    const auto surface = findColour (AppLookAndFeel::controlBarSurfaceColourId);
    g.setGradientFill (juce::ColourGradient::vertical (surface.brighter (0.4f), 0.0f, surface.darker (0.2f),
                                                       (float) (getHeight() - 1)));
    g.fillAll();

    // A message stands in for the icons when the left toolbar has no items.
    if (m_leftToolbar.getNumItems() == 0)
    {
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText ("No icons found", getLocalBounds(), juce::Justification::centred, true);
    }
}

//==============================================================================
void ControlBar::playStateChanged (TransportModel::PlayState state)
{
    m_timeDisplay->setEnabled (state != TransportModel::PlayState::NoSource);

    if (auto* play = dynamic_cast<juce::Button*> (findItem (ControlBarItemFactory::playId)))
        play->setToggleState (state == TransportModel::PlayState::Playing, juce::dontSendNotification);
}

void ControlBar::snappingChanged (SnappingValue value)
{
    if (m_snapComboBox != nullptr)
        m_snapComboBox->setSelectedId (static_cast<int> (value) + 1, juce::sendNotificationAsync);
}

void ControlBar::comboBoxChanged (juce::ComboBox* box)
{
    if (box == m_snapComboBox && box->getSelectedId() > 0)
        beats.SetSnapping (static_cast<SnappingValue> (box->getSelectedId() - 1), nullptr);
}

void ControlBar::showCountInOptions()
{
    auto* metronome = TheApp::getApp()->m_models.Get<MetronomeDataModel> ("Metronome");
    auto* button = findItem (ControlBarItemFactory::countInOptionsId);

    juce::PopupMenu menu;
    menu.addCustomItem (-1, std::make_unique<CountInOptionsPopup> (*metronome), nullptr);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button));
}
