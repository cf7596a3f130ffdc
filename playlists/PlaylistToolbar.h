#pragma once

#include "playlists/ArrowButton2.h"
#include "ui/main/MainCommandIDs.h"

/** The playlist panel's controls: previous/next (or, with random playback, "Random Next"), auto-advance
    and random playback. Command buttons run their commands through the application's command manager.
    Message thread only. */
class PlaylistToolbar : public juce::Component
{
public:
    static constexpr juce::CommandID playPreviousCommand = MainCommandIDs::playPreviousSong,
                                     playNextCommand = MainCommandIDs::playNextSong,
                                     toggleRandomCommand = MainCommandIDs::toggleRandomPlay;

    PlaylistToolbar();

    /** Shows the random state, swapping "Prev"/"Next" for "Random Next" while it is on. */
    void updateRandomButton (bool on);
    /** Shows the auto-advance state. */
    void updateAdvanceButton (bool on);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Told with the new auto-advance state when the advance button is clicked. */
    std::function<void (bool)> onAdvanceClicked;

    ArrowButton2 m_previousButton { "Play the previous song in the playlist", "Prev", 0.0f };
    ArrowButton2 m_nextButton { "Play the next song in the playlist", "Next", 0.5f };
    juce::TextButton m_randomNextButton { "Random Next", "Randomly play song in playlist" };
    juce::TextButton m_advanceButton { "Advance", "Automatically play the next song when playback reaches the end" };
    juce::TextButton m_randomButton { "Random", "Randomize playback order" };

private:
    static void invoke (juce::CommandID command);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistToolbar)
};
