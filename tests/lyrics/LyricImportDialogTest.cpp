/*
 * Tests of the lyric import dialog, opened by a fixture on the test's own settings trees with a
 * scripted prompt service and a callback that records the result code and text. One test checks
 * the static helper that cuts a stored window state down to its position plus the built size. The
 * others click OK, Cancel, Escape or the close button and check what the caller hears: 1 with the
 * editor's text for OK, 0 with it otherwise. They also check that the window's place is stored
 * under a key per lyric type, and that loading a file replaces the text and remembers its folder.
 * A file that cannot be read keeps the text and raises one prompt.
 */
#include "lyrics/LyricImportDialog.h"

#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"
#include "ui/main/DialogPanelWithOkClose.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The dialog opened on settings trees of the test's own, in the application's look; closing it
    records what the caller heard. */
class LyricImportDialogWindow : public ::testing::Test
{
protected:
    // The dialog and its snapshot are drawn with the application's look; TearDown clears the
    // default again so it does not point into this fixture's app after the test.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    struct Opened
    {
        // A SafePointer turns null once the window is deleted, which is how waitUntilClosed sees
        // the dialog gone.
        juce::Component::SafePointer<juce::DialogWindow> window;
        DialogPanelWithOkClose* panel = nullptr;
        LyricImportDialog* dialog = nullptr;
    };

    // Each call replaces heard through the callback, so tests that open twice reset it first. The
    // file pattern is "*.lrc" whatever the type name. m_prompts is set only after the dialog
    // exists, so questions raised by later actions go to the scripted service.
    Opened open (const juce::String& typeName)
    {
        Opened opened;
        opened.window = LyricImportDialog::ShowDialog (lyrics, "Import " + typeName + " Lyric", typeName, "*.lrc",
                                                       [this] (int result, const juce::String& text) { heard = { result, text }; },
                                                       appSettings, windowPositions);
        EXPECT_NE (opened.window, nullptr);
        opened.panel = dynamic_cast<DialogPanelWithOkClose*> (opened.window->getContentComponent());
        opened.dialog = dynamic_cast<LyricImportDialog*> (&opened.panel->getContent());
        opened.dialog->m_prompts = &prompts;
        // Pumps the message loop until the window is on screen, so clicks and key presses reach a
        // live window.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&opened] { return opened.window->isShowing(); }));
        return opened;
    }

    /** Waits until the window is gone, its callback run. */
    void waitUntilClosed (const Opened& opened)
    {
        // Both conditions are needed: the callback has run and the window has been deleted.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return heard.has_value() && opened.window == nullptr; }));
    }

    testsupport::ScopedApp app;
    LyricDataModel lyrics;
    ScriptedPromptService prompts;
    juce::ValueTree appSettings { IDs::AppSettings };
    juce::ValueTree windowPositions { IDs::WindowPos };
    // Empty until the dialog's callback runs; holds the result code and the editor text handed
    // over.
    std::optional<std::pair<int, juce::String>> heard;
};
} // namespace

// Four whitespace-separated numbers keep x and y and take the given 370 x 470 size, even with
// tabs, CR/LF and runs of spaces between them. "fs" plus four numbers is five pieces, so it comes
// back as stored. Two pieces and the empty string also come back unchanged.
TEST (LyricImportDialog, AStoredWindowStateKeepsOnlyItsPosition)
{
    struct Case { const char* stored; const char* result; };
    for (auto c : { Case { "10 20 800 600", "10 20 370 470" }, Case { " 10\t20\r\n800   600 ", "10 20 370 470" },
                    Case { "fs 10 20 800 600", "fs 10 20 800 600" } /* not four pieces: as stored */,
                    Case { "10 20", "10 20" }, Case { "", "" } })
        EXPECT_EQ (LyricImportDialog::keepOnlyPosition (c.stored, 370, 470), c.result) << c.stored;
}

TEST_F (LyricImportDialogWindow, OkHandsOnTheUntouchedTextAndThePositionIsKeptPerType)
{
    auto lrc = open ("LRC");
    EXPECT_EQ (lrc.dialog->getName(), "Import Lyrics");
    EXPECT_EQ (lrc.dialog->getLoadButton().getButtonText(), "Import Lyrics from LRC File...");
    EXPECT_EQ (lrc.dialog->getEditor().getHighlightedText(), LyricImportDialog::initialText) << "typing replaces it";
    // The width as built, compared later with a window opened on a stored state of 900 wide.
    const auto builtSize = lrc.window->getBounds().getWidth();
    testsupport::saveSnapshot (*lrc.window, "LyricImportDialog");

    lrc.panel->getOkButton().triggerClick();
    waitUntilClosed (lrc);
    EXPECT_EQ (heard, (std::pair<int, juce::String> (1, LyricImportDialog::initialText)));
    // The key is "ImpLy" followed by the type name, so only the type that was closed gets an
    // entry.
    EXPECT_TRUE (windowPositions.hasProperty ("ImpLyLRC"));
    EXPECT_FALSE (windowPositions.hasProperty ("ImpLyTEXT"));

    // A stored place moves the next window; its size stays the built one.
    windowPositions.setProperty ("ImpLyTEXT", "33 44 900 700", nullptr);
    // Cleared so waitUntilClosed waits for this window's own callback and not the LRC one.
    heard.reset();
    auto text = open ("TEXT");
    // The stored x and y (33, 44) are used, while the width stays the built one and not the stored
    // 900.
    EXPECT_EQ (text.window->getPosition(), juce::Point<int> (33, 44));
    EXPECT_EQ (text.window->getWidth(), builtSize);
    text.dialog->getEditor().setText ("first line\nsecond line");
    text.panel->getOkButton().triggerClick();
    waitUntilClosed (text);
    EXPECT_EQ (heard, (std::pair<int, juce::String> (1, "first line\nsecond line")));
    // The window was not moved, so the state saved on closing begins with the same position it
    // opened at.
    EXPECT_TRUE (windowPositions["ImpLyTEXT"].toString().startsWith ("33 44 ")) << windowPositions["ImpLyTEXT"].toString();
}

TEST_F (LyricImportDialogWindow, CancelEscapeAndTheCloseButtonGiveZero)
{
    // way 0 clicks Cancel, 1 sends Escape to the panel, 2 presses the window's close button. Each
    // must give 0 and still hand over the typed text.
    for (int way = 0; way < 3; ++way)
    {
        heard.reset();
        auto opened = open ("LRC");
        opened.dialog->getEditor().setText ("typed");

        if (way == 0)
            opened.panel->getCancelButton().triggerClick();
        else if (way == 1)
            opened.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            static_cast<juce::DocumentWindow*> (opened.window.getComponent())->closeButtonPressed();

        waitUntilClosed (opened);
        EXPECT_EQ (heard, (std::pair<int, juce::String> (0, "typed"))) << way;
    }
}

TEST_F (LyricImportDialogWindow, AFileReplacesTheTextAndAnUnreadableOneKeepsIt)
{
    const auto folder = testsupport::freshOutputFolder ("lyric-import");
    const auto file = folder.getChildFile ("song.lrc");
    // UTF-16 with its mark, as some editors save lyrics.
    juce::MemoryOutputStream utf16;
    // The byte-order mark comes first. Each character follows as one 16-bit unit, which works here
    // because every character of the sample lies in the basic plane.
    utf16.writeShort ((short) 0xFEFF);
    for (auto c : juce::String (juce::CharPointer_UTF8 ("[00:01.00]Grüße\n")))
        utf16.writeShort ((short) c);
    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));

    auto opened = open ("LRC");
    opened.dialog->loadFile (file);
    EXPECT_EQ (opened.dialog->getEditor().getText(), juce::String (juce::CharPointer_UTF8 ("[00:01.00]Grüße\n")));
    // The folder of a file that loaded is kept in the application settings under LyricImpTextDir.
    EXPECT_EQ (appSettings["LyricImpTextDir"].toString(), folder.getFullPathName());

    // The user's text survives a file that cannot be read, and the failure is shown.
    opened.dialog->getEditor().setText ("my own words");
    // One scripted answer per failed load: the missing file and then the folder.
    prompts.answerWith ("OK");
    prompts.answerWith ("OK");
    opened.dialog->loadFile (folder.getChildFile ("missing.lrc"));
    opened.dialog->loadFile (folder); // a folder is no file either
    EXPECT_EQ (opened.dialog->getEditor().getText(), "my own words");
    // Exactly two questions are asked, one per failure, and the first names the missing file.
    ASSERT_EQ (prompts.questions().size(), 2u);
    EXPECT_TRUE (prompts.questions()[0].message.contains ("missing.lrc"));

    opened.panel->getOkButton().triggerClick();
    waitUntilClosed (opened);
    EXPECT_EQ (heard, (std::pair<int, juce::String> (1, "my own words")));
}
