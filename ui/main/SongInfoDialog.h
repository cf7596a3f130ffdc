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

    /** Opens the dialog in a modal window with the given title inside the dialog frame (OK and Cancel),
        placed where it was last left (the "SInfoWS" entry of the window positions, written after the
        callback when it closes) or centred on the given component. Returns at once; the window deletes
        itself when dismissed, and the callback hears the texts whatever the result. */
    static juce::DialogWindow* ShowDialog (const juce::String& windowTitle, std::unique_ptr<SongInfoDialog> dialog,
                                           juce::Colour panelColour, juce::ValueTree windowPositions,
                                           juce::Component* centreAround, Callback callback);

    void resized() override;

    static constexpr int width = 400;
    static constexpr int height = 130;

    /** The window-position entry that keeps the dialog's window state. */
    static const juce::Identifier windowStateKey;

private:
    juce::Label m_titleLabel { {}, "Title:" }, m_albumLabel { {}, "Album:" }, m_artistLabel { {}, "Artist:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoDialog)
};
