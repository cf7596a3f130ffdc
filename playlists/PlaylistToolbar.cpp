/*
 * Playlist playback buttons. Previous, Next and Random Next invoke application commands, and the
 * Random button toggles random play the same way. Advance is only reported through
 * onAdvanceClicked. Both toggles are shown as set through updateRandomButton and
 * updateAdvanceButton, which send no notifications. In random mode, Previous and Next are replaced
 * by a single Random Next button in their place.
 */
#include "playlists/PlaylistToolbar.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"

namespace
{
void setTextQuietly (juce::Button& button, const juce::String& text)
{
    // The text is set only when it changes.
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

PlaylistToolbar::PlaylistToolbar()
{
    m_randomNextButton.setButtonText ("Random Next");

    // The playback buttons never take keyboard focus; the Random button is not among them.
    for (auto* button : { static_cast<juce::Button*> (&m_previousButton), static_cast<juce::Button*> (&m_nextButton),
                          static_cast<juce::Button*> (&m_randomNextButton), static_cast<juce::Button*> (&m_advanceButton) })
        button->setWantsKeyboardFocus (false);

    m_previousButton.onClick = [] { invoke (playPreviousCommand); };
    m_nextButton.onClick = [] { invoke (playNextCommand); };
    // Random Next issues the same play-next command; with random play on, that command is the one
    // used.
    m_randomNextButton.onClick = [] { invoke (playNextCommand); };
    m_advanceButton.onClick = [this]
    {
        if (onAdvanceClicked)
            onAdvanceClicked (! m_advanceButton.getToggleState());
    };
    m_randomButton.onClick = [this]
    {
        invoke (toggleRandomCommand);
        // The display flips right away, while the command is only queued to run later.
        updateRandomButton (! m_randomButton.getToggleState());
    };

    addAndMakeVisible (m_previousButton);
    addAndMakeVisible (m_nextButton);
    // Random Next starts hidden; updateRandomButton shows it in random mode.
    addChildComponent (m_randomNextButton);
    addAndMakeVisible (m_advanceButton);
    addAndMakeVisible (m_randomButton);

    updateAdvanceButton (false);
    updateRandomButton (false);
}

void PlaylistToolbar::updateRandomButton (bool on)
{
    setTextQuietly (m_randomButton, on ? "Random: On" : "Random: Off");
    m_randomButton.setToggleState (on, juce::dontSendNotification);
    m_previousButton.setVisible (! on);
    m_nextButton.setVisible (! on);
    m_randomNextButton.setVisible (on);
}

void PlaylistToolbar::updateAdvanceButton (bool on)
{
    setTextQuietly (m_advanceButton, on ? "Advance: On" : "Advance: Off");
    m_advanceButton.setToggleState (on, juce::dontSendNotification);
}

void PlaylistToolbar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
}

void PlaylistToolbar::resized()
{
    const auto area = getLocalBounds().reduced (2);

    auto left = area;
    // Random Next covers the area of Previous and Next: min(85, width) from the left, against 50 +
    // 2 + 50 = 102 for the pair.
    m_randomNextButton.setBounds (left.withWidth (std::min (85, left.getWidth())));
    m_previousButton.setBounds (left.removeFromLeft (50));
    left.removeFromLeft (2);
    m_nextButton.setBounds (left.removeFromLeft (50));
    left.removeFromLeft (2);

    // From the right: Random takes 80 pixels, then a 5-pixel gap, then Advance takes 140.
    m_randomButton.setBounds (left.removeFromRight (80));
    left.removeFromRight (5);
    m_advanceButton.setBounds (left.removeFromRight (140));
}

void PlaylistToolbar::invoke (juce::CommandID command)
{
    // true makes the command run asynchronously. Nothing happens without an application.
    if (auto* app = TheApp::getApp())
        app->m_commandManager.invokeDirectly (command, true);
}
