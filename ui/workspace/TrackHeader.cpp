/*
 * Shows one lane's name over a shaded background with a border, and opens the lane's context menu
 * from a popup click on the header or from the chevron button. The menu is filled by onPopupMenu
 * each time it opens, and its result goes to onPopupMenuResult. The marker-lane scheme actions
 * work only when the lane is a MarkerTrack.
 */
#include "ui/workspace/TrackHeader.h"

#include "app/TheApp.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/tracks/MarkerTrack.h"

TrackHeader::TrackHeader (const juce::String& name, juce::Component* lane, const juce::String& labelSetFolder)
    : m_nameLabel (name, name),
      m_lane (lane),
      m_labelSetFolder (labelSetFolder)
{
    setName (name);
    addAndMakeVisible (m_nameLabel);
    addAndMakeVisible (m_contextMenuButton);

    // Uses the look-and-feel's default typeface at 16 px, so the name follows theme font changes.
    m_nameLabel.setFont (juce::Font (getLookAndFeel().getTypefaceForFont (juce::Font())).withHeight (16.0f));
    m_nameLabel.setJustificationType (juce::Justification::centredLeft);
    m_nameLabel.setEditable (false, false);
    // The label ignores clicks so that presses on the name reach TrackHeader::mouseDown.
    m_nameLabel.setInterceptsMouseClicks (false, false);

    m_contextMenuButton.onClick = [this]
    {
        // While the lane is disabled the chevron does nothing; with no lane it still opens the
        // menu.
        if (! chevronOpensMenu())
            return;

        showPopupMenu();
        // showPopupMenu returns at once because the menu is asynchronous, so the button is put
        // back to normal here and does not stay drawn as pressed.
        m_contextMenuButton.setState (juce::Button::buttonNormal);
    };

    // Sets the label colours once at construction, through the same path a theme change takes.
    lookAndFeelChanged();
}

TrackHeader::~TrackHeader() = default;

void TrackHeader::lookAndFeelChanged()
{
    m_nameLabel.setColour (juce::Label::textColourId, findColour (AppLookAndFeel::onSurfaceColourId));
    m_nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

void TrackHeader::paint (juce::Graphics& g)
{
    const auto base = findColour (AppLookAndFeel::surface2ColourId);
    // Vertical gradient from the surface colour at the top to 30% darker at the bottom.
    g.setGradientFill ({ base, 0.0f, 0.0f, base.darker (0.3f), 0.0f, (float) getHeight(), false });
    g.fillAll();

    g.setColour (m_nameLabel.findColour (AppLookAndFeel::surface2ColourId).brighter (0.2f));
    g.drawRect (getLocalBounds().toFloat(), 0.5f);
}

void TrackHeader::resized()
{
    const auto w = getWidth();
    // A 5 px left inset (less on a narrower header) and a 10 px right margin; the label width
    // never goes below 0.
    const auto x = juce::jmin (5, w);
    m_nameLabel.setBounds (x, 0, juce::jmax (0, w - x - 10), getHeight());

    // Pins the chevron 2 px from the right edge and 1 px from the top; a hidden chevron keeps its
    // old position.
    if (m_contextMenuButton.isVisible())
        m_contextMenuButton.setTopLeftPosition (w - 2 - m_contextMenuButton.getWidth(), 1);
}

bool TrackHeader::pressOpensMenu (const juce::MouseEvent& e) const
{
    if (! isEnabled() || ! isPopupClick (e.mods))
        return false;

    // An enabled lane always allows the menu; a missing or disabled lane leaves the choice to the
    // subclass hook, which by default refuses.
    if (m_lane != nullptr && m_lane->isEnabled())
        return true;

    return opensMenuWithoutLane();
}

bool TrackHeader::chevronOpensMenu() const
{
    return m_lane == nullptr || m_lane->isEnabled();
}

void TrackHeader::mouseDown (const juce::MouseEvent& e)
{
    if (pressOpensMenu (e))
        showPopupMenu();
}

void TrackHeader::showPopupMenu()
{
    if (! onPopupMenu)
        return;

    juce::PopupMenu menu;
    // The menu takes the header's look-and-feel so it matches the header's theme.
    menu.setLookAndFeel (&getLookAndFeel());
    onPopupMenu (menu);

    // Tells the command manager that command states changed before the menu is shown, so command
    // items in it can show their current state.
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();

    // The header may go (its reference lane removed) while its menu is open.
    menu.showMenuAsync ({}, [header = juce::Component::SafePointer<TrackHeader> (this)] (int result)
    {
        if (header != nullptr && header->onPopupMenuResult)
            header->onPopupMenuResult (result);
    });
}

void TrackHeader::refreshTrackColours()
{
    // Only a MarkerTrack lane with a label set has a scheme; any other lane does nothing.
    if (auto* lane = dynamic_cast<MarkerTrack*> (m_lane))
        if (auto labelSet = lane->getLabelSet())
            labelSet->ApplySchemeToTrack (lane);
}

void TrackHeader::editLabelSet()
{
    if (auto* lane = dynamic_cast<MarkerTrack*> (m_lane))
        if (auto labelSet = lane->getLabelSet())
            MarkerLabelSetEditor::ShowModalState (getHeaderName() + " Label-Color Scheme Editor", labelSet, lane, this,
                                                  {}, nullptr, m_labelSetFolder);
}
