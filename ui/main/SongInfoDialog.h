#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The song-information dialog's content: the song's title, album and artist in three editors.
    Message thread only. */
class SongInfoDialog : public juce::Component
{
public:
    SongInfoDialog (const juce::String& title, const juce::String& album, const juce::String& artist);

    juce::TextEditor m_titleEditor, m_albumEditor, m_artistEditor;

    /** Told when the window is dismissed: the result (1 confirmed) and the three texts. */
    using Callback = std::function<void (int result, const juce::String& title, const juce::String& album, const juce::String& artist)>;

    /** Opens the dialog in a modal "Song Information" window inside the dialog frame (OK and Cancel), placed
        where it was last left (the "SInfoWS" entry of the window-position settings, written when it
        closes) or centred on the given component. The window deletes itself when dismissed. */
    static juce::DialogWindow* ShowDialog (std::unique_ptr<SongInfoDialog> dialog, juce::Colour panelColour,
                                           juce::ValueTree windowPositions, juce::Component* centreAround, Callback callback);

    void resized() override;

    static constexpr int width = 400;
    static constexpr int height = 130;

private:
    juce::Label m_titleLabel { {}, "Title:" }, m_albumLabel { {}, "Album:" }, m_artistLabel { {}, "Artist:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoDialog)
};
