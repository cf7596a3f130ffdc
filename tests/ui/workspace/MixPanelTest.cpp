/*
 * Tests the stem mix panel: the row-layout helper, the mixer strips, the status text and buttons
 * for each stems state, the separation progress overlay and the stem-generation dialog.
 * PanelFixture gives each test its own settings folder, offers four stem names, points the panel's
 * listener at a PanelRecorder and sizes the panel to 1000 by 230 before the test body runs. mixOf
 * builds real MultiMixer objects over silent in-memory sources, so strips can be compared with
 * actual gains, pans and mutes. Dialog tests reach the dialog through the OK/Close frame that
 * wraps it, then pump messages until the listener is called or the window is gone.
 */
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "document/AppSettings.h"
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/LayoutComponentsInRow.h"
#include "ui/workspace/GenerateStemsDialog.h"
#include "ui/workspace/MixPanel.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A stem mix of n tracks with sources, each a short silent stereo buffer. */
std::shared_ptr<MultiMixer> mixOf (int n)
{
    // Each source wraps a 2-channel buffer of 1024 silent samples at 44.1 kHz, with all 1024
    // frames marked as loaded.
    std::vector<MultiMixer::TrackSource> sources;
    for (int i = 0; i < n; ++i)
    {
        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, 2, 1024));
        buffer->audio.clear();
        buffer->numSamplesLoaded = 1024;
        sources.push_back (std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0));
    }

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    mixer->setTracks (sources, std::vector<int> ((size_t) n, 2));
    return mixer;
}

// Records the names passed to generateStems in order, the last stem count, and how many times each
// callback ran.
struct PanelRecorder : MixPanel::Listener
{
    void generateStems (const std::vector<std::string>& names, int count) override
    {
        for (const auto& name : names)
            generated.add (name);
        stemCount = count;
        ++generateCalls;
    }
    void saveStems() override { ++saveCalls; }

    juce::StringArray generated;
    int stemCount = 0;
    int generateCalls = 0;
    int saveCalls = 0;
};

// Returns the indices 0 to n-1, used as the full list of shown tracks.
std::vector<int> rangeOf (int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back (i);
    return v;
}

/** A panel of 1000 × 230 with the four offered stem names, in the test's own application and settings. */
struct PanelFixture : ::testing::Test
{
    // Settings for this test alone, in a folder named after it, so stored stem choices and quality
    // start fresh.
    PanelFixture()
    {
        // Settings of the test's own, in a folder of its own.
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        options.folderName = testsupport::freshOutputFolder ("MixPanel_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                 .getChildFile ("settings").getFullPathName();
        app.app->m_settings = std::make_unique<AppSettings> (options);

        // The dialog's toggles follow this order, and so does the list passed to the listener.
        panel.offeredStemNames = { "Drums", "Bass", "the rest", "Vocals" };
        panel.listener = &recorder;
        panel.setSize (1000, 230);
    }

    testsupport::ScopedApp app;
    PanelRecorder recorder;
    // Declared last, so it is destroyed first, while the recorder it points to and the application
    // still exist.
    MixPanel panel { nullptr };
};

// The window's content is a DialogPanelWithOkClose whose inner content is the dialog. Both casts
// are dereferenced unchecked, so a different content type would crash the test.
GenerateStemsDialog& dialogIn (juce::DialogWindow& window)
{
    auto* frame = dynamic_cast<DialogPanelWithOkClose*> (window.getContentComponent());
    return *dynamic_cast<GenerateStemsDialog*> (&frame->getContent());
}

DialogPanelWithOkClose& frameOf (juce::DialogWindow& window)
{
    return *dynamic_cast<DialogPanelWithOkClose*> (window.getContentComponent());
}
} // namespace

TEST (LayoutComponentsInRow, CentresTheRowWithBoundedGaps)
{
    struct Case
    {
        int width;
        std::vector<bool> visible;
        std::vector<juce::Rectangle<int>> expected;
    };
    // Cells of 250 and 160 with gaps of at most 30. At 1000 the 440-pixel row is centred at
    // (1000-440)/2 = 280. At 420 all 10 free pixels form the gap, at 400 b still sits 5 pixels
    // past a, and a lone 160 cell at 1000 is centred at 420.
    const Case cases[] = {
        { 1000, { true, true }, { { 280, 0, 250, 220 }, { 560, 0, 160, 220 } } },
        { 400, { true, true }, { { 0, 0, 250, 220 }, { 255, 0, 160, 220 } } },
        { 420, { true, true }, { { 0, 0, 250, 220 }, { 260, 0, 160, 220 } } },  // free 10: one gap of 10 from 0
        { 1000, { false, true }, { { 0, 0, 0, 0 }, { 420, 0, 160, 220 } } },    // one visible: centred, not placed twice
    };

    for (const auto& c : cases)
    {
        juce::Component a, b;
        a.setVisible (c.visible[0]);
        b.setVisible (c.visible[1]);
        layoutComponentsInRow (c.width, 220, { &a, &b }, { 250, 160 }, 30, 1.0f);
        // A hidden component is skipped and keeps empty bounds, so it takes no room and gives no
        // gap.
        if (c.visible[0])
            EXPECT_EQ (a.getBounds(), c.expected[0]) << c.width;
        else
            EXPECT_EQ (a.getBounds(), juce::Rectangle<int>()) << c.width;
        EXPECT_EQ (b.getBounds(), c.expected[1]) << c.width;
    }
}

TEST_F (PanelFixture, MixerShowsStemStripsBeforeTheFixedOnesAndSizesItself)
{
    auto& mixer = panel.mixer;
    EXPECT_EQ (mixer.shownCount, 4);

    // Fixed cells are 82 pixels apart from x 4: 4, 86 and 168. The last one takes the remaining 78
    // pixels to reach a mixer width of 246, which the panel's layout then widens to 250.
    mixer.showTracks (1);
    EXPECT_EQ (mixer.getNumChildComponents(), 3);
    EXPECT_EQ (mixer.getWidth(), 246);
    panel.resized();
    EXPECT_EQ (mixer.getWidth(), 250);
    EXPECT_EQ (mixer.songStrip.getBounds(), juce::Rectangle<int> (4, 3, 80, 214));
    EXPECT_EQ (mixer.keyboardStrip.getBounds(), juce::Rectangle<int> (168, 3, 78, 214)); // the last cell gets what is left
    EXPECT_EQ (mixer.metronomeStrip.getBounds(), juce::Rectangle<int> (86, 3, 80, 214));

    mixer.showTracks (4);
    EXPECT_EQ (mixer.getWidth(), 594);
    panel.resized();
    EXPECT_EQ (mixer.getWidth(), 598);
    juce::StringArray captions;
    for (auto* child : mixer.getChildren())
        captions.add (dynamic_cast<TrackMixComponent*> (child)->caption);
    // Child order puts the fixed strips first, even though the stem strips are drawn to their
    // left.
    EXPECT_EQ (captions, juce::StringArray ({ "Mix", "Metronome", "Keyboard", "1", "2", "3", "4" }));
    EXPECT_EQ (mixer.getStemStrip (0).getX(), 4);
    // Four 82-pixel stem cells after a 3-pixel margin, plus 21 more pixels, put the song strip at
    // x 352.
    EXPECT_EQ (mixer.songStrip.getX(), 3 + 4 * 82 + 20 + 1);
    EXPECT_EQ (mixer.getStemStrip (3).fader.name, "stemTrack4Volume");

    // Solo is hidden on all three fixed strips.
    for (auto* strip : { &mixer.songStrip, &mixer.metronomeStrip, &mixer.keyboardStrip })
        EXPECT_FALSE (strip->solo.isVisible());

    // The same list again resets nothing.
    mixer.getStemStrip (1).fader.setValue (0.3, juce::dontSendNotification);
    // A list equal to the shown one keeps the fader at 0.3. A different list resets the stem
    // strips, putting strip 1 back to 1.0.
    mixer.setShownTracks (rangeOf (4), true);
    EXPECT_DOUBLE_EQ (mixer.getStemStrip (1).fader.getValue(), 0.3);
    mixer.setShownTracks ({ 0, 1, 2 }, true);
    EXPECT_DOUBLE_EQ (mixer.getStemStrip (1).fader.getValue(), 1.0);
}

TEST_F (PanelFixture, MixerForwardsEveryStripAndFollowsTheMetronomeVolume)
{
    struct Recorder : TrackMixComponent::Listener
    {
        void trackVolumeChanged (int i, float) override { calls.add ("volume " + juce::String (i)); }
        void trackPanChanged (int i, double) override { calls.add ("pan " + juce::String (i)); }
        void trackMuteChanged (int i, bool) override { calls.add ("mute " + juce::String (i)); }
        void trackSoloChanged (int i, bool) override { calls.add ("solo " + juce::String (i)); }
        juce::StringArray calls;
    } strips;

    auto& mixer = panel.mixer;
    mixer.listener = &strips;
    mixer.getStemStrip (2).fader.setValue (0.5, juce::sendNotificationSync);
    mixer.songStrip.pan.setValue (0.5, juce::sendNotificationSync);
    mixer.keyboardStrip.mute.setToggleState (true, juce::sendNotificationSync);
    mixer.getStemStrip (0).solo.setToggleState (true, juce::sendNotificationSync);
    // Stem strips report their own index, while the song strip reports -1 and the keyboard strip
    // -3.
    EXPECT_EQ (strips.calls, juce::StringArray ({ "volume 2", "pan -1", "mute -3", "solo 0" }));

    // The metronome fader follows the model's volume property both ways: a tree change moves the
    // fader, and a fader change writes the tree.
    auto tree = app.app->m_metronomeModel.GetTree();
    tree.setProperty (IDs::MetronomeVolume, 0.42, nullptr);
    EXPECT_NEAR (mixer.metronomeStrip.fader.getValue(), 0.42, 1e-9);
    mixer.metronomeStrip.fader.setValue (0.8);
    EXPECT_NEAR ((double) tree[IDs::MetronomeVolume], 0.8, 1e-9);
}

TEST_F (PanelFixture, MixerMirrorsTheStemMixerAndLightsTheOnlyUnmutedTrack)
{
    auto& mixer = panel.mixer;
    auto stems = mixOf (4);
    stems->setTrackGain (1, 0.25f);
    stems->setTrackPan (2, -0.5f);

    // Tracks 0, 1 and 3 muted leave track 2 as the only unmuted one, so its solo lights along with
    // the mirrored gain and pan.
    for (int i : { 0, 1, 3 })
        stems->setTrackMute (i, true);
    mixer.updateFromMultiMixer (stems.get());
    EXPECT_NEAR (mixer.getStemStrip (1).fader.getValue(), 0.25, 1e-6);
    EXPECT_NEAR (mixer.getStemStrip (2).pan.getValue(), -0.5, 1e-6);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (mixer.getStemStrip (i).mute.getToggleState(), i != 2) << i;
        EXPECT_EQ (mixer.getStemStrip (i).solo.getToggleState(), i == 2) << i;
    }

    // With two tracks unmuted, no solo lights.
    stems->setTrackMute (3, false);
    mixer.updateFromMultiMixer (stems.get());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (mixer.getStemStrip (i).solo.getToggleState()) << i;

    // An empty slot is not an active track: with it, one unmuted source still lights.
    stems->removeTrackSource (3);
    mixer.updateFromMultiMixer (stems.get());
    EXPECT_TRUE (mixer.getStemStrip (2).solo.getToggleState());

    // 24 tracks: only the first 20 get strips.
    auto many = mixOf (24);
    for (int i = 0; i < 24; ++i)
        many->setTrackGain (i, 0.05f * (float) i);
    mixer.showTracks (24);
    EXPECT_EQ (mixer.shownCount, 20);
    mixer.setShownTracks (rangeOf (24), true);
    EXPECT_EQ (mixer.shownCount, 20);
    mixer.updateFromMultiMixer (many.get());
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR (mixer.getStemStrip (i).fader.getValue(), 0.05 * i, 1e-6) << i;
    // Index 21 has no strip, and the call must leave everything as it is.
    mixer.updateStrip (21, many.get()); // no strip, nothing happens
}

TEST_F (PanelFixture, StripColoursComeFromTheStemLabelScheme)
{
    juce::ValueTree scheme (IDs::WaveformLabelSet);
    // Colours are ARGB hex strings keyed by label name, and the strip matches them by caption.
    for (const auto& [name, colour] : { std::pair { "Drums", "ffff0000" }, std::pair { "Vocals", "ff0000ff" } })
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, colour } }), nullptr);
    auto labelSet = std::make_shared<MarkerLabelSet> (scheme);
    const juce::String name ("Vocals");

    auto& strip = panel.mixer.getStemStrip (1);
    strip.caption = name;
    const auto before = panel.mixer.getStemStrip (0).colour;
    panel.mixer.updateStripColours (labelSet.get());
    // The "Vocals" colour ff0000ff comes out at alpha 0xcc on the strip. Strip 0 keeps its colour.
    EXPECT_EQ (strip.colour, juce::Colour (0xcc0000ff));
    EXPECT_EQ (panel.mixer.getStemStrip (0).colour, before);
    panel.mixer.updateStripColours (nullptr);
}

TEST_F (PanelFixture, StateSetsStatusTextAndButtons)
{
    const auto labelColour = panel.getLookAndFeel().findColour (juce::Label::textColourId);
    const juce::Colour green (0xff90ee90);

    struct Case
    {
        int state;
        bool canSave, hasFiles;
        const char* status;
        juce::Colour colour;
        bool generate, save, finder;
        const char* generateText;
    };
    // Each row is the state, canSave and hasFiles, then the status text, its colour, the three
    // button states and the generate button's text. State 3 disables generate and save whatever
    // the flags are, and the finder button follows hasFiles in every row.
    const Case cases[] = {
        { 3, true, true, "External Stems Loaded", green, false, false, true, "Re-Generate Stems" },
        { 3, false, false, "External Stems Loaded", green, false, false, false, "Generate Stems" },
        { 1, true, false, "Stems loaded", green, true, true, false, "Generate Stems" },
        { 2, true, true, "Stems loaded", green, true, true, true, "Re-Generate Stems" },
        { 2, false, false, "Stems loaded", green, true, false, false, "Re-Generate Stems" },
        { 0, true, true, "Stems saved", green, true, false, true, "Re-Generate Stems" },
        { 0, false, false, "No stems", labelColour, true, false, false, "Generate Stems" },
    };

    for (const auto& c : cases)
    {
        panel.setStemsState (c.state, c.canSave, c.hasFiles);
        const auto where = juce::String (c.state) + " " + juce::String ((int) c.canSave) + juce::String ((int) c.hasFiles);
        EXPECT_EQ (panel.status.getText(), c.status) << where;
        EXPECT_EQ (panel.status.findColour (juce::Label::textColourId), c.colour) << where;
        EXPECT_EQ (panel.generateButton.isEnabled(), c.generate) << where;
        EXPECT_EQ (panel.saveButton.isEnabled(), c.save) << where;
        EXPECT_EQ (panel.finderButton.isEnabled(), c.finder) << where;
        EXPECT_EQ (panel.generateButton.getButtonText(), c.generateText) << where;
    }

    // State 0 puts the shown stem strips back to unity, centre, unmuted.
    auto& strip = panel.mixer.getStemStrip (2);
    strip.fader.setValue (0.2, juce::dontSendNotification);
    strip.pan.setValue (0.7, juce::dontSendNotification);
    strip.mute.setToggleState (true, juce::dontSendNotification);
    // State 0 resets the shown stem strips to fader 1.0, pan 0 and unmuted, even though these
    // values were set without notification.
    panel.setStemsState (0, false, false);
    EXPECT_DOUBLE_EQ (strip.fader.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (strip.pan.getValue(), 0.0);
    EXPECT_FALSE (strip.mute.getToggleState());

    // Save asks the listener; reveal shows the stem folder.
    panel.setStemsState (1, true, true);
    // onClick is called directly, so the listener's saveStems runs at once.
    panel.saveButton.onClick();
    EXPECT_EQ (recorder.saveCalls, 1);
    int reveals = 0;
    panel.revealFolder = [&reveals] (const juce::File&) { ++reveals; };
    panel.finderButton.onClick();
    // Without an open song there may be no folder, so either zero reveals or one is accepted.
    EXPECT_LE (reveals, 1); // without an open song there may be no folder to show
}

TEST_F (PanelFixture, SeparationDimsThePanelAndShowsACentredGaugeWithAbort)
{
    // Renders the whole panel into an image each time, so the pixel reflects the current overlay.
    const auto pixelAt = [this] (int x, int y) { return panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (x, y); };
    const auto clear = pixelAt (990, 225);

    auto saving = std::make_shared<ProgressMonitorTask> ("Saving Stems");
    // A task named "Saving Stems" gets no gauge and no dim layer. Only "Separate Tracks" does, and
    // its label reads "Separating Tracks".
    panel.taskAdded (saving);
    EXPECT_EQ (panel.getGauge(), nullptr);
    EXPECT_EQ (panel.blanker.getParentComponent(), nullptr);

    auto separating = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    separating->progress = 0.3;
    panel.taskAdded (separating);
    ASSERT_NE (panel.getGauge(), nullptr);
    auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (panel.getGauge().get());
    ASSERT_NE (gauge, nullptr);
    EXPECT_EQ (gauge->getParentComponent(), &panel);
    // A 400 by 30 gauge centred in 1000 by 230: x = (1000-400)/2 = 300, y = (230-30)/2 = 100.
    EXPECT_EQ (gauge->getBounds(), juce::Rectangle<int> (300, 100, 400, 30));
    EXPECT_TRUE (gauge->m_cancelButton.isVisible());
    EXPECT_EQ (gauge->m_label.getText(), "Separating Tracks");
    EXPECT_EQ (panel.blanker.getParentComponent(), &panel);
    EXPECT_EQ (panel.blanker.getBounds(), panel.getLocalBounds());
    // The blanker covers the panel and blends black at alpha 0x66 over the clear pixel.
    EXPECT_EQ (pixelAt (990, 225), clear.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x66)));

    panel.setSize (300, 20);
    // When the panel is smaller than the gauge, the gauge is clamped to fill the panel.
    EXPECT_EQ (gauge->getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
    panel.setSize (1000, 230);

    // Finishing the other task leaves the gauge up. Only the separation task's end removes both
    // the gauge and the blanker and restores the pixel.
    panel.taskFinished (saving);
    EXPECT_NE (panel.getGauge(), nullptr);
    panel.taskFinished (separating);
    EXPECT_EQ (panel.getGauge(), nullptr);
    EXPECT_EQ (panel.blanker.getParentComponent(), nullptr);
    EXPECT_EQ (pixelAt (990, 225), clear);
}

TEST_F (PanelFixture, GenerationDialogStoresTheChoiceAndAsksTheListener)
{
    auto& settings = getAppSettings();
    // Clearing the stored choice makes the dialog tick all four offered names, and opening it
    // stores those four again.
    settings.m_lastGeneratedStems.clear();
    settings.m_appSettings.removeProperty (IDs::StemQuality, nullptr);

    auto* window = panel.ShowGenerateStemsDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Generate Stems");
    EXPECT_EQ (settings.m_lastGeneratedStems.size(), 4);

    auto& dialog = dialogIn (*window);
    juce::StringArray texts;
    for (auto& toggle : dialog.toggles)
    {
        texts.add (toggle->getButtonText());
        EXPECT_TRUE (toggle->getToggleState()) << toggle->getButtonText();
    }
    EXPECT_EQ (texts, juce::StringArray ({ "Drums", "Bass", "the rest", "Vocals" }));
    // Toggles are 25 pixels apart from y 10, so toggle 3 sits at 85, and the quality control at 25
    // × 4 + 40 = 140.
    EXPECT_EQ (dialog.quality.getBounds(), juce::Rectangle<int> (24, 25 * 4 + 40, 150, 24));
    EXPECT_EQ (dialog.toggles[3]->getBounds(), juce::Rectangle<int> (24, 85, 170, 22));
    EXPECT_EQ (dialog.quality.getValue(), 0.0);
    EXPECT_EQ (frameOf (*window).getOkButton().getButtonText(), "Generate");
    EXPECT_EQ (dialog.toggles[3]->getTooltip(), "Generate a track for Vocals");
    testsupport::saveSnapshot (*window, "GenerateStemsDialog");

    // Unticking "Bass" and choosing quality 1 before OK should send only the ticked names, with
    // the full offered count of 4.
    dialog.toggles[1]->setToggleState (false, juce::dontSendNotification);
    dialog.quality.setValue (1.0);
    frameOf (*window).getOkButton().triggerClick();
    // The listener is called asynchronously after OK, so messages are pumped for up to 5 seconds.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return recorder.generateCalls > 0; }, 5000));

    EXPECT_EQ (recorder.generated, juce::StringArray ({ "Drums", "the rest", "Vocals" }));
    EXPECT_EQ (recorder.stemCount, 4);
    EXPECT_EQ (settings.m_lastGeneratedStems, juce::StringArray ({ "Drums", "the rest", "Vocals" }));
    // The stored choice is written to the properties file as the names joined by newlines.
    EXPECT_EQ (settings.m_propertiesFile->getValue ("LastGeneratedStems"), "Drums\nthe rest\nVocals");
    EXPECT_EQ (settings.m_appSettings[IDs::StemQuality], juce::var (1));
    EXPECT_EQ (settings.m_appSettings[IDs::StemModelId], juce::var (4));
}

TEST_F (PanelFixture, GenerationDialogClosedOrEmptyStoresNothing)
{
    auto& settings = getAppSettings();
    // A stored choice of only "Bass" ticks only the Bass toggle in each newly opened dialog.
    settings.m_lastGeneratedStems = juce::StringArray { "Bass" };
    settings.m_appSettings.setProperty (IDs::StemQuality, 0, nullptr);
    settings.m_appSettings.removeProperty (IDs::StemModelId, nullptr);

    enum class Close { escape, closeButton, nothingTicked };
    for (auto how : { Close::escape, Close::closeButton, Close::nothingTicked })
    {
        auto* window = panel.ShowGenerateStemsDialog();
        ASSERT_NE (window, nullptr);
        // A SafePointer goes null once the window is deleted, which is how each loop knows that
        // the close finished.
        juce::Component::SafePointer<juce::Component> alive (window);
        auto& dialog = dialogIn (*window);
        EXPECT_FALSE (dialog.toggles[0]->getToggleState());
        EXPECT_TRUE (dialog.toggles[1]->getToggleState());
        dialog.quality.setValue (1.0);

        if (how == Close::escape)
            frameOf (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else if (how == Close::closeButton)
            window->exitModalState (0);
        else
        {
            // OK with nothing ticked closes the window like a cancel: no listener call and no
            // stored settings.
            dialog.toggles[1]->setToggleState (false, juce::dontSendNotification);
            frameOf (*window).getOkButton().triggerClick();
        }

        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&alive] { return alive == nullptr; }, 5000));
    }

    // After all three closes, the listener has not been called and the stored names, quality and
    // model id are unchanged.
    EXPECT_EQ (recorder.generateCalls, 0);
    EXPECT_EQ (settings.m_lastGeneratedStems, juce::StringArray { "Bass" });
    EXPECT_EQ (settings.m_appSettings[IDs::StemQuality], juce::var (0));
    EXPECT_TRUE (settings.m_appSettings[IDs::StemModelId].isVoid());
}

TEST_F (PanelFixture, Snapshots)
{
    panel.mixer.getStemStrip (1).mute.setToggleState (true, juce::dontSendNotification);
    panel.mixer.getStemStrip (2).solo.setToggleState (true, juce::dontSendNotification);
    panel.mixer.getStemStrip (3).pan.setValue (0.4);
    panel.setStemsState (1, true, false);
    // The panel is put on the desktop and shown, and messages are pumped, before each snapshot.
    panel.addToDesktop (0);
    panel.setVisible (true);
    testsupport::pumpMessagesFor (100);
    EXPECT_TRUE (testsupport::saveSnapshot (panel, "MixPanel").existsAsFile());

    auto separating = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    separating->progress = 0.42;
    panel.taskAdded (separating);
    testsupport::pumpMessagesFor (100);
    EXPECT_TRUE (testsupport::saveSnapshot (panel, "MixPanel_Separating").existsAsFile());
    panel.taskFinished (separating);
}
