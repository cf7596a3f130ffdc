#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LyricDataModel;
class PromptService;

/** Where the user pastes lyrics, or loads them from a file, before the caller imports them as LRC or
    as plain text. It never reads the text itself. Message thread only. */
class LyricImportDialog : public juce::Component
{
public:
    LyricImportDialog (LyricDataModel& lyrics, const juce::String& typeName, const juce::String& filePattern);
    ~LyricImportDialog() override;

    /** Told when the window closes: 1 for "Ok", 0 for "Cancel", and the editor's whole text. */
    using Callback = std::function<void (int result, const juce::String& text)>;

    /** Opens the dialog in a modal window that does not block, placed where this type's dialog was
        last left ("ImpLy" + type name in the window positions) or centred on the main window, and
        returns at once. The settings trees default to the application's. */
    static juce::DialogWindow* ShowDialog (LyricDataModel& lyrics, const juce::String& title, const juce::String& typeName,
                                           const juce::String& filePattern, Callback callback,
                                           juce::ValueTree appSettings = {}, juce::ValueTree windowPositions = {});

    /** A stored window state with the size replaced by the given one, so that only the place is
        taken over; other texts come back unchanged. */
    static juce::String keepOnlyPosition (const juce::String& windowState, int width, int height);

    /** Replaces the editor's text by the file's, remembering its folder; an unreadable file keeps
        the text and is reported. */
    void loadFile (const juce::File& file);

    /** Opens the file chooser in the remembered folder. */
    void chooseFile();

    juce::TextEditor& getEditor() noexcept { return m_editor; }
    juce::TextButton& getLoadButton() noexcept { return m_loadButton; }

    /** Where file errors are reported; the application's prompts by default. */
    PromptService* m_prompts = nullptr;

    static constexpr const char* initialText = "<type or paste lyrics here>";

    void resized() override;

private:
    juce::File getStartFolder() const;

    LyricDataModel& m_lyrics;
    juce::String m_typeName;
    juce::String m_filePattern;
    juce::TextButton m_loadButton;
    juce::Label m_label { {}, "Lyric:" };
    juce::TextEditor m_editor;
    juce::ValueTree m_appSettings { "AppSettings" };
    std::unique_ptr<juce::FileChooser> m_chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricImportDialog)
};
