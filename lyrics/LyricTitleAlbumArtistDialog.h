#pragma once

#include "app/PromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The track information a lyric download looks for: title, album and artist in three editors, and
    whether to send the song's duration. Message thread only. */
class LyricTitleAlbumArtistDialog : public juce::Component
{
public:
    LyricTitleAlbumArtistDialog (const juce::String& title, const juce::String& album, const juce::String& artist);

    /** (result: 1 "Ok", 0 "Cancel"; title, album, artist as typed; "Use song duration"). */
    using Callback = std::function<void (int, const juce::String&, const juce::String&, const juce::String&, bool)>;

    /** Opens the dialog modally without blocking, where it was last left ("LyDwnWS" of the window
        positions) or centred on the given component; "Ok" needs a title and an artist, else the prompt
        service tells the user and the dialog stays open. Returns the window, which deletes itself. */
    static juce::DialogWindow* ShowDialog (const juce::String& windowTitle, const juce::String& title,
                                           const juce::String& album, const juce::String& artist, Callback callback,
                                           juce::Colour panelColour, juce::ValueTree windowPositions,
                                           juce::Component* centreAround, PromptService* prompts);

    /** True when "Ok" may close the dialog: title and artist are both not empty. */
    bool canAccept() const;

    /** The window-state string to restore: a saved "x y w h" gets the window's own size. */
    static juce::String restoredWindowState (const juce::String& saved, int width, int height);

    void resized() override;

    juce::Label m_info;
    juce::Label m_titleLabel { {}, "Title:" }, m_albumLabel { {}, "Album:" }, m_artistLabel { {}, "Artist:" };
    juce::TextEditor m_titleEditor, m_albumEditor, m_artistEditor;
    juce::ToggleButton m_useDuration { "Use song duration" };

    static constexpr int width = 400;
    static constexpr int height = 240;
    static const juce::Identifier windowStateKey;
    static constexpr const char* missingFieldsMessage = "You need to specify both Title and Artist";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricTitleAlbumArtistDialog)
};
