#include "ui/main/SongInfoDialog.h"

#include "ui/main/DialogPanelWithOkClose.h"
#include "document/SongDocument.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** The open song of the application, named "My Song" by its file, for the dialog to show. */
class SongInfoDialogWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->bindSongTree();
        document->setFile (testsupport::freshOutputFolder ("songinfo-dialog").getChildFile ("My Song.song"));
        document->albumNameMeta = "Old Album";
        app.app->m_songDocument = document;
    }

    void TearDown() override { app.app->m_songDocument.reset(); }

    /** Opens the dialog, types the title and closes it with the result; returns what the callback got. */
    juce::StringArray runDialog (int result, const juce::String& typedTitle)
    {
        juce::StringArray heard;
        auto* window = app.app->m_songInfoModel.ShowSongInfoDialog ([&heard] (int r, const juce::String& t, const juce::String& al,
                                                                              const juce::String& ar)
                                                                    { heard = { juce::String (r), t, al, ar }; });
        EXPECT_NE (window, nullptr);
        if (window == nullptr)
            return heard;

        auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
        auto& dialog = dynamic_cast<SongInfoDialog&> (panel->getContent());
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([window] { return window->isShowing(); }));
        EXPECT_EQ (dialog.m_titleEditor.getText(), "My Song");
        EXPECT_EQ (dialog.m_albumEditor.getText(), "Old Album");
        testsupport::saveSnapshot (*panel, "SongInfoDialog");

        dialog.m_titleEditor.setText (typedTitle);
        (result == 1 ? panel->getOkButton() : panel->getCancelButton()).triggerClick();
        testsupport::pumpMessagesUntil ([&heard] { return ! heard.isEmpty(); }, 2000);
        return heard;
    }

    testsupport::ScopedApp app;
};
} // namespace

TEST_F (SongInfoDialogWindow, ConfirmingRenamesTheSong)
{
    EXPECT_EQ (runDialog (1, "New Title"), juce::StringArray ({ "1", "New Title", "Old Album", "" }));
    EXPECT_EQ (app.app->m_songDocument->songName.get().toString(), "New Title");
}

TEST_F (SongInfoDialogWindow, CancellingChangesNothing)
{
    EXPECT_EQ (runDialog (0, "Ignored"), juce::StringArray ({ "0", "Ignored", "Old Album", "" }));
    EXPECT_EQ (app.app->m_songDocument->songName.get().toString(), "");
}
