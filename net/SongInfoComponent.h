#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The side bar's song information page: cover art, title, album and artist, and the lyrics.
    This first version is the empty page the side bar places; its contents come with the full panel. */
class SongInfoComponent : public juce::Component
{
public:
    SongInfoComponent();
    ~SongInfoComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoComponent)
};
