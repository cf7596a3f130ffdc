/*
 * Tests the song information dialog both through the application and on its own. A fixture puts a
 * song document into a scoped app and drives the dialog that the app's song info model opens,
 * checking the values it starts with and what its callback receives for OK and Cancel. Standalone
 * tests check the row layout of the dialog component. They also use SongInfoDialog::ShowDialog to
 * check Escape handling, window placement and the position stored in a ValueTree after the
 * callback.
 */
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
        // The document gets the file "My Song.song" after its song tree is bound; the dialog is
        // expected to show that name as the title while songName itself stays empty, as the Cancel
        // test shows.
        auto document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->bindSongTree();
        document->setFile (testsupport::freshOutputFolder ("songinfo-dialog").getChildFile ("My Song.song"));
        document->albumNameMeta = "Old Album";
        app.app->m_songDocument = document;
    }

    // Clears the app's reference so the document does not outlive the test.
    void TearDown() override { app.app->m_songDocument.reset(); }

    /** Opens the dialog, types the title and closes it with the result; returns what the callback got. */
    juce::StringArray runDialog (int result, const juce::String& typedTitle)
    {
        juce::StringArray heard;
        // The callback copies result, title, album and artist into heard, so an empty heard means
        // it has not run yet.
        auto* window = app.app->m_songInfoModel.ShowSongInfoDialog ([&heard] (int r, const juce::String& t, const juce::String& al,
                                                                              const juce::String& ar)
                                                                    { heard = { juce::String (r), t, al, ar }; });
        EXPECT_NE (window, nullptr);
        if (window == nullptr)
            return heard;

        // The window's content is the OK/Close panel, and the dialog is that panel's content.
        auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
        auto& dialog = dynamic_cast<SongInfoDialog&> (panel->getContent());
        // Waits until the window is showing before reading fields and saving a snapshot.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([window] { return window->isShowing(); }));
        EXPECT_EQ (dialog.m_titleEditor.getText(), "My Song");
        EXPECT_EQ (dialog.m_albumEditor.getText(), "Old Album");
        testsupport::saveSnapshot (*panel, "SongInfoDialog");

        // Only the title is changed, so album and artist come back as the dialog was filled.
        dialog.m_titleEditor.setText (typedTitle);
        (result == 1 ? panel->getOkButton() : panel->getCancelButton()).triggerClick();
        // The click is asynchronous; the wait ends when the callback has filled heard or after
        // 2000 ms, in which case heard is returned empty.
        testsupport::pumpMessagesUntil ([&heard] { return ! heard.isEmpty(); }, 2000);
        return heard;
    }

    testsupport::ScopedApp app;
};
} // namespace

TEST_F (SongInfoDialogWindow, ConfirmingRenamesTheSong)
{
    // OK reports 1 with the typed title and the untouched album, the artist is empty because the
    // document had none, and the song is renamed.
    EXPECT_EQ (runDialog (1, "New Title"), juce::StringArray ({ "1", "New Title", "Old Album", "" }));
    EXPECT_EQ (app.app->m_songDocument->songName.get().toString(), "New Title");
}

TEST_F (SongInfoDialogWindow, CancellingChangesNothing)
{
    // Cancel still hands over the typed title, but songName stays empty.
    EXPECT_EQ (runDialog (0, "Ignored"), juce::StringArray ({ "0", "Ignored", "Old Album", "" }));
    EXPECT_EQ (app.app->m_songDocument->songName.get().toString(), "");
}

TEST (SongInfoDialog, RowsAreLaidOutFromTheTopWithLabelsOnTheLeft)
{
    // Texts are taken as given, including surrounding spaces and an empty album.
    SongInfoDialog dialog ("  Spaced  ", "", "Artist");
    EXPECT_EQ (dialog.m_titleEditor.getText(), "  Spaced  ") << "nothing is trimmed";

    struct Case { juce::Component* component; juce::Rectangle<int> bounds; };
    // Children 0 to 2 are the labels, 70 px wide from x 10 with rows 24 px high on a 34 px pitch;
    // each editor starts where its label ends, at x 80, and is 310 px wide.
    for (auto c : { Case { dialog.getChildComponent (0), { 10, 10, 70, 24 } },
                    Case { dialog.getChildComponent (1), { 10, 44, 70, 24 } },
                    Case { dialog.getChildComponent (2), { 10, 78, 70, 24 } },
                    Case { &dialog.m_titleEditor, { 80, 10, 310, 24 } },
                    Case { &dialog.m_albumEditor, { 80, 44, 310, 24 } },
                    Case { &dialog.m_artistEditor, { 80, 78, 310, 24 } } })
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName();

    // Squeezed, the rows keep their order and nothing gets a negative size.
    dialog.setSize (50, 40);
    // At 50 by 40 the label shrinks to 30 by 20, the title editor gets zero width, and the album
    // row has no height left.
    EXPECT_EQ (dialog.getChildComponent (0)->getBounds(), juce::Rectangle<int> (10, 10, 30, 20));
    EXPECT_EQ (dialog.m_titleEditor.getBounds(), juce::Rectangle<int> (40, 10, 0, 20));
    EXPECT_EQ (dialog.m_albumEditor.getBounds().getHeight(), 0);
}

TEST (SongInfoDialog, EscapeCancelsWithTheTypedTextsAndTheWindowReopensWhereItWasLeft)
{
    juce::ValueTree windowPositions ("WindowPos");
    juce::Component mainWindow;
    mainWindow.setBounds (100, 100, 800, 600);

    // Opens a fresh dialog sharing windowPositions and mainWindow; the callback also copies the
    // stored position as it is at the moment the callback runs.
    const auto open = [&] (juce::StringArray& heard, juce::String& stateWhenHeard)
    {
        return SongInfoDialog::ShowDialog ("Song Information", std::make_unique<SongInfoDialog> ("Title", "Album", "Artist"),
                                           juce::Colours::darkgrey, windowPositions, &mainWindow,
                                           [&] (int r, const juce::String& t, const juce::String& al, const juce::String& ar)
                                           {
                                               heard = { juce::String (r), t, al, ar };
                                               stateWhenHeard = windowPositions["SInfoWS"].toString();
                                           });
    };

    juce::StringArray heard;
    juce::String stateWhenHeard;
    auto* window = open (heard, stateWhenHeard);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Song Information");
    // The content is 420 by 200, and with no stored position yet the window is centred on
    // mainWindow.
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 420);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 200);
    EXPECT_EQ (window->getBounds().getCentre(), mainWindow.getBounds().getCentre()) << "first opening is centred";
    EXPECT_TRUE (window->isAlwaysOnTop());

    auto& dialog = dynamic_cast<SongInfoDialog&> (dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent())->getContent());
    dialog.m_artistEditor.setText ("Typed");
    // Moving the window before closing gives a known position to expect on reopening.
    window->setTopLeftPosition (37, 53);
    // Escape on the window cancels with result 0 but still passes the texts as typed.
    static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return ! heard.isEmpty(); }));

    EXPECT_EQ (heard, juce::StringArray ({ "0", "Title", "Album", "Typed" }));
    EXPECT_TRUE (stateWhenHeard.isEmpty()) << "the place is stored after the callback";
    ASSERT_TRUE (windowPositions["SInfoWS"].toString().isNotEmpty());

    heard.clear();
    window = open (heard, stateWhenHeard);
    ASSERT_NE (window, nullptr);
    // The second window opens at the stored top-left corner instead of being centred.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (37, 53));
    // Closing it and waiting for the callback lets the callback run while heard and
    // stateWhenHeard, which it captures by reference, still exist.
    window->exitModalState (0);
    testsupport::pumpMessagesUntil ([&heard] { return ! heard.isEmpty(); });
}
