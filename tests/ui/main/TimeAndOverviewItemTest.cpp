/*
 * Tests TimeAndOverviewItem, a display with time or bar-and-beat fields, a tempo field, a time
 * signature and a key chooser, against the application's models. A fixture builds a song with bar
 * lines two seconds apart and a signature change, and answers prompts from a script. The tests
 * drive the display's editors and buttons, then check what reaches the transport, beats, chords,
 * DSP and metronome models and what the display shows back. Static tests cover the time text
 * format and parser, and the last test checks that the time and tempo modes are read from and
 * written to the UI settings.
 */
#include "ui/main/TimeAndOverviewItem.h"

#include "document/AppSettings.h"

#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds a time-signature marker at start seconds, carrying the signature as text and the number
// of the bar where it begins.
juce::ValueTree signatureMarker (double start, const juce::String& text, int barNumber)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text }, { IDs::barNumber, barNumber } });
}
} // namespace

/** The display on the application's models, with bar lines every two seconds (bars 0 to 10) in 4/4
    that turns into 3/4 at bar 6, and every question answered from a script. */
class TimeDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app's look and feel becomes the default so the display's colour ids resolve as in
        // the application; TearDown removes it again.
        juce::LookAndFeel::setDefaultLookAndFeel (&app.m_lookAndFeel);
        // Both the app and the beats model put their questions to the scripted prompts.
        app.m_alerts = &prompts;
        app.m_beatsModel.SetPromptService (&prompts);

        juce::ValueTree signatures (IDs::TimeSigs);
        signatures.appendChild (signatureMarker (0.0, "4/4", 0), nullptr);
        signatures.appendChild (signatureMarker (12.0, "3/4", 6), nullptr);
        app.m_timeSignatureModel.SetTree (signatures, nullptr);
        app.m_beatsModel.SetAudioLength (19.0);

        auto bars = std::make_shared<BeatTimings>();
        // Bar i starts at 2i seconds, so a 4/4 bar gives 120 BPM and a 3/4 bar from bar 6 on gives
        // 90; the last bar line at 20 s lies past the 19 s of audio.
        for (int i = 0; i <= 10; ++i)
            bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
        app.m_beatsModel.SetBeatTimings (bars, true, nullptr, true);

        display = std::make_unique<TimeAndOverviewItem> (app.m_beatsModel, app.m_transportModel, app.m_chordsModel, app.m_dspModel);
        display->setBounds (0, 0, 280, 66);
        EXPECT_FALSE (display->isEnabled()); // until the control bar sees a playable song
        display->setEnabled (true);
    }

    void TearDown() override
    {
        // The window only borrows the display, so it goes first; the final check fails if a
        // scripted answer was left unused.
        window.reset();
        display.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EXPECT_TRUE (prompts.allAnswersUsed());
    }

    /** Puts the display on screen, where its editors can open. */
    void showInWindow()
    {
        window = std::make_unique<juce::DocumentWindow> ("Display", juce::Colours::black, 0, true);
        window->setContentNonOwned (display.get(), true);
        window->setVisible (true);
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    ScriptedPromptService prompts;
    std::unique_ptr<TimeAndOverviewItem> display;
    std::unique_ptr<juce::DocumentWindow> window;
};

//==============================================================================
TEST (TimeAndOverviewItemText, FormatsTheTimeWithoutWrappingTheMinutes)
{
    struct Case { double seconds; const char* text; };
    // Minutes are padded to three digits and go on counting past 59; a negative time shows its
    // magnitude, and milliseconds are rounded, with 59.9996 carrying into the next minute and
    // 0.0005 showing as zero.
    for (auto c : { Case { 0.0, "000:00.000" }, Case { 83.0, "001:23.000" }, Case { 3723.4567, "062:03.457" },
                    Case { -1.5, "000:01.500" }, Case { 59.9996, "001:00.000" }, Case { 0.0005, "000:00.000" } })
        EXPECT_EQ (TimeAndOverviewItem::formatTime (c.seconds), c.text) << c.seconds;
}

TEST (TimeAndOverviewItemText, ReadsMinutesSecondsAndMilliseconds)
{
    struct Case { const char* text; double seconds; };
    // Digits after the point count as milliseconds, so "1:23.5" is 83 s plus 5 ms and "7.250" is
    // 7.25 s; without a minutes part the text is plain seconds, empty text gives 0, and the result
    // is compared at float precision.
    for (auto c : { Case { "83", 83.0 }, Case { "1:23.5", 83.005 }, Case { "", 0.0 }, Case { ":12", 12.0 },
                    Case { "2:03.457", 123.457 }, Case { "-5", -5.0 }, Case { "7.250", 7.25 } })
        EXPECT_EQ (TimeAndOverviewItem::parseTimeText (c.text), (double) (float) c.seconds) << c.text;
}

//==============================================================================
TEST_F (TimeDisplay, TypedTimeBarAndBeatMoveThePlayhead)
{
    struct Case { juce::Label* editor; const char* bar; const char* text; double time; };
    // Beat rows first put a bar into the bar editor. Beats split the bar's 2 s evenly: bar 5 beat
    // 3 is 10 + 2 × 2/4 = 11 s, bar 7 beat 3 in 3/4 is 14 + 2 × 2/3 ≈ 15.333 s, and beat 7 of a
    // 4/4 bar lands on beat 4 at 11.5 s.
    const Case cases[] = {
        { &display->timeEditor, "", "83", 83.0 },
        { &display->barEditor, "", "5", 10.0 },
        { &display->barEditor, "", "99", 0.0 },      // no such bar: the song's start
        { &display->barEditor, "", "-3", 0.0 },
        { &display->beatEditor, "5", "3", 11.0001 }, // half the bar on, and a little
        { &display->beatEditor, "5", "7", 11.5001 }, // past the signature's count: the last beat
        { &display->beatEditor, "7", "3", 15.3334 }, // in 3/4 the bar has three beats
        { &display->beatEditor, "5", "1", 10.0 },
    };

    for (const auto& c : cases)
    {
        app.m_transportModel.SetPlayheadTime (false, 17.0); // bar 8, beat 2: each case's text is new
        if (juce::String (c.bar).isNotEmpty())
            display->barEditor.setText (c.bar, juce::dontSendNotification);
        // A synchronous notification makes the typed text move the playhead before the check.
        c.editor->setText (c.text, juce::sendNotificationSync);
        EXPECT_NEAR (app.m_transportModel.playheadTime.get(), c.time, 0.0001) << c.editor->getName() << " " << c.text;
        // Typing moves the playhead without setting lastPlayheadStartTime, which stays 0.
        EXPECT_EQ (app.m_transportModel.lastPlayheadStartTime.get(), 0.0);
    }
}

TEST_F (TimeDisplay, WithoutBarLinesABarGoesToTheStart)
{
    // Empty bar timings replace the fixture's bar lines.
    app.m_beatsModel.SetBeatTimings (std::make_shared<BeatTimings>(), true, nullptr, true);
    app.m_transportModel.SetPlayheadTime (false, 4.0);
    display->barEditor.setText ("3", juce::sendNotificationSync);
    EXPECT_EQ (app.m_transportModel.playheadTime.get(), 0.0);
}

TEST_F (TimeDisplay, PlayheadShowsTimeBarBeatSignatureAndLocalTempo)
{
    // At 11.2 s the time falls in bar 5 (10 to 12 s), whose four beats are 0.5 s each, so it is
    // beat 3.
    app.m_transportModel.SetPlayheadTime (false, 11.2);
    EXPECT_EQ (display->timeEditor.getText(), "000:11.200");
    EXPECT_EQ (display->barEditor.getText(), "5");
    EXPECT_EQ (display->beatEditor.getText(), "3");
    EXPECT_EQ (display->tempoEditor.getText(), "120");
    EXPECT_EQ (display->numeratorLabel.getText(), "4");

    // At 13 s bar 6 is in 3/4 with beats of 2/3 s, so 13 s is beat 2 and the local tempo is 90.
    app.m_transportModel.SetPlayheadTime (false, 13.0);
    EXPECT_EQ (display->barEditor.getText(), "6");
    EXPECT_EQ (display->beatEditor.getText(), "2");
    EXPECT_EQ (display->tempoEditor.getText(), "90");
    EXPECT_EQ (display->numeratorLabel.getText(), "3");
    EXPECT_EQ (display->denominatorLabel.getText(), "4");
}

TEST_F (TimeDisplay, AnOpenEditorKeepsItsTextWhilePlaying)
{
    showInWindow();

    for (auto* editor : { &display->timeEditor, &display->barEditor, &display->beatEditor })
    {
        // The time editor can be opened only in time mode and the bar and beat editors only in bar
        // mode.
        display->setTimeMode (editor == &display->timeEditor);
        app.m_transportModel.SetPlayheadTime (false, 1.0);
        editor->showEditor();
        ASSERT_TRUE (editor->isBeingEdited());
        const auto before = editor->getText();

        // Moving the playhead would change a closed editor's text; an open one keeps what it had.
        app.m_transportModel.SetPlayheadTime (false, 13.0);
        EXPECT_EQ (editor->getText(), before) << editor->getName();
        EXPECT_EQ (display->tempoEditor.getText(), "90"); // the local tempo goes on in "INST" mode
        editor->hideEditor (true);
    }

    // In "GLB" mode an open tempo editor keeps the typed text.
    display->setBpmMode (true);
    display->tempoEditor.showEditor();
    display->tempoEditor.getCurrentTextEditor()->setText ("140");
    // A new average tempo arrives while the tempo editor is open.
    display->avgBpmChanged (100.0f);
    EXPECT_EQ (display->tempoEditor.getCurrentTextEditor()->getText(), "140");
    display->tempoEditor.hideEditor (true);
}

TEST_F (TimeDisplay, EditorsTakeOnlyNumbers)
{
    showInWindow();
    struct Case { NumTextEditor* editor; const char* typed; const char* kept; };
    // The time editor drops the colon, the point and the letter; the bar editor keeps "-123" of
    // "-12345"; the tempo editor keeps a decimal point and the beat editor drops it.
    for (auto c : { Case { &display->timeEditor, "1:2a3.456", "12345" }, Case { &display->barEditor, "-12345", "-123" },
                    Case { &display->tempoEditor, "98.5x", "98.5" }, Case { &display->beatEditor, "3.5", "35" } })
    {
        display->setTimeMode (c.editor == &display->timeEditor);
        c.editor->showEditor();
        auto* editor = c.editor->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Clearing first keeps the shown playhead text out of the typed characters.
        editor->setText ({});
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.kept) << c.editor->getName();
        c.editor->hideEditor (true);
    }
}

TEST_F (TimeDisplay, TempoFollowsSpeedAndTypedTempoIsUnscaled)
{
    display->setBpmMode (true);
    EXPECT_EQ (display->tempoEditor.getText(), "120");

    // The shown tempo is the song's tempo times the speed, 120 × 0.5 = 60, drawn in the playhead
    // colour while the speed is not 1.
    app.m_dspModel.speed = 0.5f;
    EXPECT_EQ (display->tempoEditor.getText(), "60");
    EXPECT_EQ (display->tempoEditor.findColour (juce::Label::textColourId), display->findColour (AppLookAndFeel::playheadColourId));

    prompts.answerWith ("Yes");
    display->tempoEditor.setText ("100", juce::dontSendNotification);
    // After "Yes" the typed 100 is divided by the speed 0.5, so the song's tempo becomes 200, and
    // the field shows the new average scaled back by the speed.
    display->tempoEditor.onReturnKey();
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "Change BPM");
    EXPECT_FLOAT_EQ (app.m_beatsModel.GetBpm(), 200.0f);
    EXPECT_EQ (display->tempoEditor.getText(), juce::String (juce::roundToInt (app.m_beatsModel.GetAvgBpm() * 0.5f)));

    // At normal speed the tempo returns to the display's usual colour.
    app.m_dspModel.speed = 1.0f;
    EXPECT_EQ (display->tempoEditor.findColour (juce::Label::textColourId),
               display->findColour (AppLookAndFeel::onDisplayScreenColourId));
}

TEST_F (TimeDisplay, ATempoRefusedOrClampedShowsTheSongsTempo)
{
    display->setBpmMode (true);
    prompts.answerWith ("Cancel");
    display->tempoEditor.setText ("150", juce::dontSendNotification);
    // After "Cancel" the typed 150 is dropped and the song's 120 is shown again.
    display->tempoEditor.onReturnKey();
    EXPECT_EQ (display->tempoEditor.getText(), "120");

    prompts.answerWith ("Yes");
    display->tempoEditor.setText ("999", juce::dontSendNotification);
    // 999 is accepted but limited to 250, and the field then shows the new average tempo.
    display->tempoEditor.onReturnKey();
    EXPECT_FLOAT_EQ (app.m_beatsModel.GetBpm(), 250.0f);
    EXPECT_EQ (display->tempoEditor.getText(), juce::String (juce::roundToInt (app.m_beatsModel.GetAvgBpm())));
}

TEST_F (TimeDisplay, ChoosingAKeyAsksWhetherThePitchFollows)
{
    struct Case { const char* answer; const char* key; const char* realKey; int transpose; };
    // "Yes" keeps C as the real key and transposes by 2 to show D; "No" makes D the real key;
    // "Cancel" and a dismissed prompt, given as an empty answer, change nothing.
    for (auto c : { Case { "Yes", "D", "C", 2 }, Case { "No", "D", "D", 0 }, Case { "Cancel", "C", "C", 0 },
                    Case { "", "C", "C", 0 } })
    {
        juce::String start ("C");
        // Each pass resets the transpose and the key to C so that choosing D is a change.
        app.m_chordsModel.SetPitchTranspose (0, nullptr);
        app.m_chordsModel.SetKey (start, false, false, nullptr);
        ASSERT_EQ (display->keyChooser.getText(), "C");

        if (juce::String (c.answer).isEmpty())
            prompts.dismissNext();
        else
            prompts.answerWith (c.answer);
        // A synchronous notification makes the prompt be asked before the checks below.
        display->keyChooser.setSelectedId (3, juce::sendNotificationSync); // "D"

        EXPECT_EQ (prompts.questions().back().title, "Change Key");
        EXPECT_EQ (app.m_chordsModel.GetKey(), c.key) << c.answer;
        EXPECT_EQ (app.m_chordsModel.GetRealKey(), c.realKey) << c.answer;
        EXPECT_EQ (app.m_chordsModel.GetPitchTranspose(), c.transpose) << c.answer;
        // The chooser always shows the song's key, also after "Cancel".
        EXPECT_EQ (display->keyChooser.getText(), c.key) << c.answer;
    }
}

TEST_F (TimeDisplay, KeyColourTellsAMovedKeyAndTheKeyTrainerLocksTheChooser)
{
    juce::String key ("Am");
    app.m_chordsModel.SetKey (key, false, false, nullptr);
    EXPECT_EQ (display->keyChooser.findColour (juce::ComboBox::textColourId), display->findColour (AppLookAndFeel::onDisplayScreenColourId));
    // A transpose of 2 shows Am as Bm in the playhead colour, marking the key as moved.
    app.m_chordsModel.SetPitchTranspose (2, nullptr);
    EXPECT_EQ (display->keyChooser.getText(), "Bm");
    EXPECT_EQ (display->keyChooser.findColour (juce::ComboBox::textColourId), display->findColour (AppLookAndFeel::playheadColourId));

    // The key trainer disables the chooser while it is on and enables it again when it is off.
    display->keyTrainerEnabledChanged (true);
    EXPECT_FALSE (display->keyChooser.isEnabled());
    display->keyTrainerEnabledChanged (false);
    EXPECT_TRUE (display->keyChooser.isEnabled());
}

TEST_F (TimeDisplay, ModesShowTheirFieldsAndDimTheOtherButton)
{
    // Time mode shows the time editor and hides the bar and beat fields; the selected mode button
    // keeps the on colour while the other is darkened by 0.4.
    display->setTimeMode (true);
    EXPECT_TRUE (display->timeEditor.isVisible());
    EXPECT_FALSE (display->barEditor.isVisible());
    EXPECT_FALSE (display->beatCaption.isVisible());
    const auto on = display->findColour (AppLookAndFeel::onDisplayScreenColourId);
    EXPECT_EQ (display->timeModeButton.findColour (juce::TextButton::buttonOnColourId), on);
    EXPECT_EQ (display->barModeButton.findColour (juce::TextButton::buttonOnColourId), on.darker (0.4f));

    // Button clicks are asynchronous, so the test waits for the mode change.
    display->barModeButton.triggerClick();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! display->isShowingTime(); }));
    EXPECT_FALSE (display->timeEditor.isVisible());
    EXPECT_TRUE (display->barEditor.isVisible());
    EXPECT_TRUE (display->beatEditor.isVisible());
    EXPECT_EQ (display->timeModeButton.findColour (juce::TextButton::buttonOnColourId), on.darker (0.4f));

    // Global tempo mode is also passed on to the metronome model's show-BPM flag.
    display->globalBpmButton.triggerClick();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return display->isShowingGlobalBpm(); }));
    EXPECT_TRUE (app.m_metronomeModel.getShowBpm());
    EXPECT_EQ (display->localBpmButton.findColour (juce::TextButton::buttonOnColourId), on.darker (0.4f));
}

TEST_F (TimeDisplay, Snapshot)
{
    app.m_transportModel.SetPlayheadTime (false, 13.0);
    juce::String key ("Am");
    app.m_chordsModel.SetKey (key, false, false, nullptr);
    display->setEnabled (true);
    // One snapshot shows bar-and-beat mode with the local tempo, the other time mode with the
    // global tempo.
    testsupport::saveSnapshot (*display, "TimeAndOverviewItem_bars");

    display->setTimeMode (true);
    display->setBpmMode (true);
    testsupport::saveSnapshot (*display, "TimeAndOverviewItem_time");
}

TEST_F (TimeDisplay, ModesComeFromAndGoToTheSettings)
{
    juce::PropertiesFile::Options options;
    // Settings go into a fresh folder, so the test does not read or change other settings files.
    makeSettingsFileOptions (options);
    options.folderName = testsupport::freshOutputFolder ("TimeDisplaySettings").getFullPathName();
    app.m_settings = std::make_unique<AppSettings> (options);
    auto uiState = app.m_settings->m_uiState;

    // The modes are read from the UI state when the display is built, so it is rebuilt after they
    // are set; ShowTime as 1 and ShowBpm as true both count as on.
    uiState.setProperty ("CB.ShowTime", 1, nullptr);
    uiState.setProperty ("CB.ShowBpm", true, nullptr);
    display = std::make_unique<TimeAndOverviewItem> (app.m_beatsModel, app.m_transportModel, app.m_chordsModel, app.m_dspModel);
    EXPECT_TRUE (display->isShowingTime());
    EXPECT_TRUE (display->isShowingGlobalBpm());

    // Switching the modes writes them back, the time mode as an int and the tempo mode as a bool.
    display->setTimeMode (false);
    display->setBpmMode (false);
    EXPECT_EQ (uiState["CB.ShowTime"], juce::var (0));
    EXPECT_EQ (uiState["CB.ShowBpm"], juce::var (false));

    // Absent keys mean bar-and-beat and the local tempo.
    uiState.removeAllProperties (nullptr);
    display = std::make_unique<TimeAndOverviewItem> (app.m_beatsModel, app.m_transportModel, app.m_chordsModel, app.m_dspModel);
    EXPECT_FALSE (display->isShowingTime());
    EXPECT_FALSE (display->isShowingGlobalBpm());

    // The display is destroyed before the settings whose UI state it reads and writes.
    display.reset();
    app.m_settings.reset();
}
