/*
 * Tests AudioStemController, which connects a MixPanel's strips to the app's models. Negative
 * strip indices address the fixed strips: -1 the song in the DSP model, -2 the metronome, -3 the
 * keyboard in the piano-bar model. Indices from zero address stems in StemsDataModel and its
 * MultiMixer. The fixture puts the settings of a scoped test app in a per-test folder, then
 * creates the controller and a 1000 × 230 panel. Tests attach the panel, load four silent stems,
 * send strip changes, model news and commands, and check the trees, the mixer and the strips.
 */
#include "stems/AudioStemController.h"

#include "app/TheApp.h"
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<ProgressableMemoryAudioSource> silentSource()
{
    // A stereo 1024-sample buffer at 44100 Hz, cleared to silence and marked as fully loaded.
    ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, 2, 1024));
    buffer->audio.clear();
    buffer->numSamplesLoaded = 1024;
    return std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0);
}

std::shared_ptr<MultiMixer> mixOf (std::initializer_list<const char*> names)
{
    std::vector<MultiMixer::TrackSource> sources;
    for (size_t i = 0; i < names.size(); ++i)
        sources.push_back (silentSource());

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    mixer->setTracks (sources, std::vector<int> (names.size(), 2));
    int i = 0;
    for (auto* name : names)
        mixer->setTrackName (i++, name);
    return mixer;
}

struct SoloRecorder : StemsDataModel::Listener
{
    // Records each solo notice as "index on" or "index off", so both the order and the count of
    // notices can be compared.
    void onStemSoloChanged (int index, bool soloed) override { events.add (juce::String (index) + (soloed ? " on" : " off")); }
    juce::StringArray events;
};

/** The real models of a test application, a real panel of 1000 × 230 in its own settings, and the
    controller attached to it. */
struct ControllerFixture : ::testing::Test
{
    ControllerFixture()
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        // Each test's settings live in a folder named after the running test, so values stored by
        // one test do not reach another.
        options.folderName = testsupport::freshOutputFolder ("StemController_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                 .getChildFile ("settings").getFullPathName();
        app.app->m_settings = std::make_unique<AppSettings> (options);

        controller = std::make_unique<AudioStemController>();
        panel = std::make_unique<MixPanel> (nullptr);
        panel->setSize (1000, 230);
    }

    // The panel and the controller go first, then the audio model's stem mixer and primary source,
    // which one test points at sources made here.
    ~ControllerFixture() override
    {
        panel.reset();
        controller.reset();
        auto& audio = app.app->m_audioModel;
        audio.stemsMixer.reset();
        audio.primarySource.reset();
    }

    StemsDataModel& stems() { return app.app->m_stemsModel; }
    DspDataModel& dsp() { return app.app->m_dspModel; }
    MetronomeDataModel& metronome() { return app.app->m_metronomeModel; }
    PianoBarDataModel& pianoBar() { return app.app->m_pianoBarModel; }
    MixerComponent& mixer() { return panel->mixer; }

    void attach() { controller->attachPanel (*panel); }

    /** Four generated stems, attached. */
    std::shared_ptr<MultiMixer> fourStems()
    {
        // The panel is attached before the stems are set, so the controller has a panel when the
        // new stem tracks arrive.
        attach();
        auto mix = mixOf ({ "Drums", "Bass", "the rest", "Vocals" });
        // true marks the mix as generated; the panel-state test shows that a mix set with false is
        // displayed as external.
        stems().setStemTracks (mix, true);
        return mix;
    }

    testsupport::ScopedApp app;
    std::unique_ptr<AudioStemController> controller;
    std::unique_ptr<MixPanel> panel;
};

TEST_F (ControllerFixture, StripChangesReachTheOwningModelWithItsClamps)
{
    // Stored as given; checked before a panel is attached, whose metronome fader is bound to the
    // value and holds it to the fader's own range.
    controller->trackVolumeChanged (-2, 2.5f);
    EXPECT_EQ (metronome().GetTree()[IDs::MetronomeVolume], juce::var (2.5f));

    attach();
    controller->trackVolumeChanged (-1, 2.5f);
    controller->trackVolumeChanged (-3, 2.5f);
    controller->trackPanChanged (-1, 1.3);
    controller->trackPanChanged (-2, -1.7);
    controller->trackPanChanged (-3, -1.3);
    controller->trackMuteChanged (-1, true);

    // Traced clamps: song and keyboard volume 2.5 are stored as 2.0, song pan 1.3 as 1.0 and
    // keyboard pan -1.3 as -1.0, while the metronome pan -1.7 stays as given.
    EXPECT_EQ (dsp().GetTree()[IDs::songVolume], juce::var (2.0f));
    EXPECT_EQ (pianoBar().getKeyboardTree()[IDs::PB_Volume], juce::var (2.0f));
    EXPECT_EQ (dsp().GetTree()[IDs::isoPan], juce::var (1.0f));
    EXPECT_EQ (metronome().GetTree()[IDs::MetronomePan], juce::var (-1.7));
    EXPECT_EQ (pianoBar().getKeyboardTree()[IDs::PB_Pan], juce::var (-1.0f));
    EXPECT_TRUE ((bool) dsp().GetTree()[IDs::songMuted]);

    // The keyboard's mute also reaches the flag its audio callback reads.
    for (const bool mute : { true, false })
    {
        controller->trackMuteChanged (-3, mute);
        EXPECT_EQ ((bool) pianoBar().getKeyboardTree()[IDs::PB_Mute], mute);
        // The keyboard's muted flag is atomic and is read here with load().
        EXPECT_EQ (pianoBar().muted.load(), mute);
    }

    // The metronome's mute decides whether play starts the clicks.
    controller->trackMuteChanged (-2, true);
    EXPECT_FALSE ((bool) metronome().GetTree()[IDs::MetronomeAutoOnPlay]);
    controller->trackMuteChanged (-2, false);
    EXPECT_TRUE ((bool) metronome().GetTree()[IDs::MetronomeAutoOnPlay]);
}

TEST_F (ControllerFixture, WithoutAStemMixOnlyTheFirstStripStandsForTheSong)
{
    attach();
    controller->trackVolumeChanged (-1, 0.5f);
    controller->trackPanChanged (-1, 0.0);

    // Without a stem mix, strip 1 writes nothing, so the song keeps 0.5 and 0.0.
    controller->trackVolumeChanged (1, 1.5f);
    controller->trackPanChanged (1, 0.5);
    EXPECT_EQ (dsp().GetTree()[IDs::songVolume], juce::var (0.5f));
    EXPECT_EQ (dsp().GetTree()[IDs::isoPan], juce::var (0.0f));

    // Strip 0 writes the song instead, clamped as for strip -1: volume 3.0 becomes 2.0, while pan
    // -0.25 is kept.
    controller->trackVolumeChanged (0, 3.0f);
    controller->trackPanChanged (0, -0.25);
    EXPECT_EQ (dsp().GetTree()[IDs::songVolume], juce::var (2.0f));
    EXPECT_EQ (dsp().GetTree()[IDs::isoPan], juce::var (-0.25f));
}

TEST_F (ControllerFixture, StemStripsWriteTheStemAndTheMixerThroughTheStemsModel)
{
    auto mix = fourStems();
    ASSERT_EQ (controller->getStemMixer(), mix);

    // Stem volume 2.5 is clamped to 2.0 in the tree, the mixer and the fader; stem pan 1.3 is kept
    // unclamped in the tree and the mixer.
    controller->trackVolumeChanged (1, 2.5f);
    controller->trackPanChanged (0, 1.3);
    EXPECT_EQ (stems().getStemTrack (1)[IDs::StemVolume], juce::var (2.0));
    EXPECT_FLOAT_EQ (mix->getTrackGain (1), 2.0f);
    EXPECT_EQ (stems().getStemTrack (0)[IDs::StemPan], juce::var (1.3f));
    EXPECT_FLOAT_EQ (mix->getTrackPan (0), 1.3f);
    EXPECT_NEAR (mixer().getStemStrip (1).fader.getValue(), 2.0, 1e-6);

    controller->trackMuteChanged (3, true);
    EXPECT_TRUE ((bool) stems().getStemTrack (3)[IDs::StemMute]);
    EXPECT_TRUE (mix->isTrackMuted (3));
    EXPECT_TRUE (mixer().getStemStrip (3).mute.getToggleState());

    // Strips without a stem change nothing.
    controller->trackVolumeChanged (4, 0.2f);
    controller->trackMuteChanged (4, true);
    EXPECT_FALSE (stems().getStemTrack (4).isValid());
}

TEST_F (ControllerFixture, SoloGoesThroughTheStemsModelOnlyForStemStrips)
{
    fourStems();
    SoloRecorder recorder;
    stems().addListener (&recorder);

    // Soloing stem 2 sets m_soloTrack and mutes the other stems' strips; strip 0 is checked here.
    controller->trackSoloChanged (2, true);
    EXPECT_EQ (stems().m_soloTrack, 2);
    EXPECT_TRUE (mixer().getStemStrip (2).solo.getToggleState());
    EXPECT_TRUE (mixer().getStemStrip (0).mute.getToggleState());

    controller->trackSoloChanged (2, false);
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_FALSE (mixer().getStemStrip (2).solo.getToggleState());

    // The fixed strips and index 4 have no stem, so their solo requests neither change m_soloTrack
    // nor notify; the recorder ends with only the two notices for stem 2.
    for (const int index : { -1, -2, -3, 4 })
        controller->trackSoloChanged (index, true);
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "2 on", "2 off" }));
    stems().removeListener (&recorder);
}

TEST_F (ControllerFixture, IgnoredStemsGetNoStripAndTheirNewsChangesNothing)
{
    auto mix = fourStems();
    EXPECT_EQ (mixer().shownIndices, (std::vector<int> { 0, 1, 2, 3 }));

    // The ignore flag is set on the tree first and the notice is then sent by hand; the strip for
    // stem 1 leaves the shown list.
    stems().getStemTrack (1).setProperty (IDs::StemIgnore, true, nullptr);
    controller->onStemIgnoreChanged (1, true);
    EXPECT_EQ (mixer().shownIndices, (std::vector<int> { 0, 2, 3 }));

    const auto captionBefore = mixer().getStemStrip (1).caption;
    const auto faderBefore = mixer().getStemStrip (1).fader.getValue();
    // Every notice for an ignored stem is dropped: the mixer keeps gain 1 and pan 0 and stays
    // unmuted, and the strip keeps its caption, fader and buttons.
    controller->onStemVolumeChanged (1, 0.3f);
    controller->onStemPanChanged (1, 0.7f);
    controller->onStemMuteChanged (1, true);
    controller->onStemSoloChanged (1, true);
    controller->onStemNameChanged (1, "Bass", "Renamed");

    EXPECT_FLOAT_EQ (mix->getTrackGain (1), 1.0f);
    EXPECT_FLOAT_EQ (mix->getTrackPan (1), 0.0f);
    EXPECT_FALSE (mix->isTrackMuted (1));
    EXPECT_EQ (mixer().getStemStrip (1).caption, captionBefore);
    EXPECT_EQ (mixer().getStemStrip (1).fader.getValue(), faderBefore);
    EXPECT_FALSE (mixer().getStemStrip (1).mute.getToggleState());
    EXPECT_FALSE (mixer().getStemStrip (1).solo.getToggleState());

    // The same news for a stem in the mix reaches mixer and strip.
    controller->onStemNameChanged (2, "the rest", "Keys");
    controller->onStemMuteChanged (2, true);
    EXPECT_EQ (mixer().getStemStrip (2).caption, "Keys");
    EXPECT_TRUE (mix->isTrackMuted (2));
    EXPECT_TRUE (mixer().getStemStrip (2).mute.getToggleState());
}

TEST_F (ControllerFixture, StemNewsBeyondTheStripsIsIgnored)
{
    fourStems();
    // Indices past the strips and below -3 change nothing; strip 19 keeps its empty caption
    // afterwards.
    for (const int index : { 20, 25, -4 })
    {
        controller->onStemNameChanged (index, "x", "x");
        controller->onStemMuteChanged (index, true);
        controller->onStemSoloChanged (index, true);
        controller->onStemVolumeChanged (index, 0.5f);
    }
    EXPECT_EQ (mixer().getStemStrip (19).caption, juce::String());
}

TEST_F (ControllerFixture, ModelChangesMoveTheStripsAndTheirEchoWritesNothing)
{
    attach();

    // Counts only writes of song volume and pan to the DSP tree. It is added after the model
    // changes, so it sees only the later change notices from the strips.
    struct Counter : DspDataModel::Listener
    {
        void dspPropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == IDs::songVolume || property == IDs::isoPan)
                ++writes;
        }
        int writes = 0;
    } counter;

    // Each model is changed directly, and the attached strips must follow at once, before any
    // message is pumped.
    dsp().songVolume.setValue (0.5f, nullptr);
    dsp().isoPan.setValue (-0.5f, nullptr);
    dsp().songMuted.setValue (true, nullptr);
    metronome().m_volume = 1.5f;
    metronome().m_pan = 0.25;
    // Auto-on-play off shows as a muted metronome strip, the reverse of what trackMuteChanged(-2)
    // writes.
    metronome().setAutoOnPlay (false);
    pianoBar().m_volume = 0.75f;
    pianoBar().m_pan = -0.5f;
    pianoBar().m_mute = true;

    dsp().addListener (&counter);

    EXPECT_NEAR (mixer().songStrip.fader.getValue(), 0.5, 1e-6);
    EXPECT_NEAR (mixer().songStrip.pan.getValue(), -0.5, 1e-6);
    EXPECT_TRUE (mixer().songStrip.mute.getToggleState());
    EXPECT_NEAR (mixer().metronomeStrip.fader.getValue(), 1.5, 1e-6);
    EXPECT_NEAR (mixer().metronomeStrip.pan.getValue(), 0.25, 1e-6);
    EXPECT_TRUE (mixer().metronomeStrip.mute.getToggleState());
    EXPECT_NEAR (mixer().keyboardStrip.fader.getValue(), 0.75, 1e-6);
    EXPECT_NEAR (mixer().keyboardStrip.pan.getValue(), -0.5, 1e-6);
    EXPECT_TRUE (mixer().keyboardStrip.mute.getToggleState());

    // The strips' own change notices come later and find the values already there.
    testsupport::pumpMessagesFor (50);
    // The strip notices arrive while the pump runs, but they find equal values and write nothing
    // to the DSP tree.
    EXPECT_EQ (counter.writes, 0);
    EXPECT_EQ (dsp().GetTree()[IDs::songVolume], juce::var (0.5f));
    EXPECT_EQ (metronome().GetTree()[IDs::MetronomeVolume], juce::var (1.5f));
    EXPECT_EQ (pianoBar().getKeyboardTree()[IDs::PB_Pan], juce::var (-0.5f));
    dsp().removeListener (&counter);
}

TEST_F (ControllerFixture, PanelStateFollowsSourceMixerAndSaving)
{
    fourStems();
    EXPECT_EQ (panel->status.getText(), juce::String ("Stems loaded"));

    // A new song with external stems forgets the stem mix.
    controller->primaryAudioSourceChanged (silentSource(), true);
    EXPECT_EQ (controller->getStemMixer(), nullptr);
    EXPECT_FALSE (panel->isEnabled());
    const auto externalText = panel->status.getText();
    EXPECT_EQ (externalText, juce::String ("External Stems Loaded"));

    controller->primaryAudioSourceChanged (silentSource(), false);
    // A source without external stems moves the status away from the external text.
    EXPECT_NE (panel->status.getText(), externalText);

    // A mixer that was not generated shows as external.
    stems().setStemTracks (mixOf ({ "a", "b" }), false);
    EXPECT_EQ (panel->status.getText(), externalText);

    // Once saved there is nothing to save.
    stems().setStemTracks (mixOf ({ "a", "b" }), true);
    // A playback source change enables the panel again; the save button then follows the stems
    // state, enabled only while that state is false.
    controller->playbackSourceChanged (silentSource(), false);
    EXPECT_TRUE (panel->isEnabled());
    stems().setStemsState (false);
    EXPECT_TRUE (panel->saveButton.isEnabled());
    stems().setStemsState (true);
    EXPECT_FALSE (panel->saveButton.isEnabled());
}

TEST_F (ControllerFixture, AttachAndDetachHandThePanelOver)
{
    attach();
    // attachPanel makes the controller the listener of both the panel and its mixer.
    EXPECT_EQ (panel->listener, static_cast<MixPanel::Listener*> (controller.get()));
    EXPECT_EQ (mixer().listener, static_cast<TrackMixComponent::Listener*> (controller.get()));

    controller->detachPanel (*panel);
    EXPECT_EQ (panel->listener, nullptr);
    EXPECT_EQ (mixer().listener, nullptr);
    EXPECT_EQ (controller->getPanel(), nullptr);

    // Detached, model news reach no strip.
    dsp().songVolume.setValue (0.25f, nullptr);
    // The fader stays at 1.0 while the model moves to 0.25, so no strip follows the model.
    EXPECT_NEAR (mixer().songStrip.fader.getValue(), 1.0, 1e-6);

    // A second panel takes over: the first one's strips no longer reach the controller.
    attach();
    MixPanel second (nullptr);
    second.setSize (1000, 230);
    // Attaching a second panel detaches the first, which is attached at this point.
    controller->attachPanel (second);
    EXPECT_EQ (panel->listener, nullptr);
    EXPECT_EQ (mixer().listener, nullptr);
    EXPECT_EQ (second.listener, static_cast<MixPanel::Listener*> (controller.get()));
    EXPECT_EQ (second.mixer.listener, static_cast<TrackMixComponent::Listener*> (controller.get()));
    EXPECT_EQ (controller->getPanel(), &second);
    controller->detachPanel (*panel); // not the attached one: changes nothing
    EXPECT_EQ (controller->getPanel(), &second);
    controller->detachPanel (second);
}

//==============================================================================
juce::ApplicationCommandTarget::InvocationInfo invocation (int commandID, int method = 0, bool keyDown = false)
{
    // The method is converted by a plain cast, so 99, which the stem commands treat specially,
    // reaches perform as given.
    juce::ApplicationCommandTarget::InvocationInfo info (commandID);
    info.invocationMethod = static_cast<juce::ApplicationCommandTarget::InvocationInfo::InvocationMethod> (method);
    info.isKeyDown = keyDown;
    return info;
}

TEST_F (ControllerFixture, CommandsReportTheirNamesAndAreDisabledDuringACountIn)
{
    const std::vector<std::pair<int, const char*>> commands {
        { 0x305028, "Toggle the Stem Mixer On/Off" }, { 0x305000, "Enable the Stem Mixer" },
        { 0x305001, "Disable the Stem Mixer" },       { 0x305014, "Change Track 1 Solo" },
        { 0x305019, "Change Track 6 Solo" },          { 0x30501d, "Change Track 1 Mute" },
        { 0x305022, "Change Track 6 Mute" },
    };

    // Each command is checked with the count-in off and on; only the disabled flag may differ.
    for (const bool countIn : { false, true })
    {
        metronome().m_countInRunning = countIn;
        for (const auto& [id, name] : commands)
        {
            juce::ApplicationCommandInfo info (id);
            ASSERT_TRUE (StemsDataModel::getCommandInfo (id, info)) << id;
            EXPECT_EQ (info.shortName, juce::String (name));
            EXPECT_EQ (info.categoryName, juce::String ("StemMixer"));
            EXPECT_TRUE (info.description.isEmpty());
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
            EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, countIn) << id;
        }
    }
    // The count-in is cleared again before the ids without info are checked.
    metronome().m_countInRunning = false;

    // For these ids getCommandInfo returns false, leaves the name empty, and perform refuses them.
    for (const int id : { 0x305002, 0x305013, 0x30501a, 0x305023, 0x305027, 0x305029 })
    {
        juce::ApplicationCommandInfo info (id);
        EXPECT_FALSE (StemsDataModel::getCommandInfo (id, info)) << id;
        EXPECT_TRUE (info.shortName.isEmpty());
        EXPECT_FALSE (stems().perform (invocation (id)));
    }
}

TEST_F (ControllerFixture, SoloAndMuteCommandsFollowTheMixerButtons)
{
    fourStems();
    const auto muted = [this] (int i) { return (bool) stems().getStemTrack (i)[IDs::StemMute]; };

    // Solo on track 0 mutes tracks 1 to 3; the same command again clears the solo and every mute.
    EXPECT_TRUE (stems().perform (invocation (0x305014)));
    EXPECT_EQ (stems().m_soloTrack, 0);
    EXPECT_TRUE (muted (1) && muted (2) && muted (3) && ! muted (0));
    EXPECT_TRUE (stems().perform (invocation (0x305014)));
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_FALSE (muted (0) || muted (1) || muted (2) || muted (3));

    stems().perform (invocation (0x305014));
    // A mute command during the solo ends it and leaves track 1 unmuted.
    EXPECT_TRUE (stems().perform (invocation (0x30501e)));
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_FALSE (muted (1));

    // A sixth track that is not there.
    stems().perform (invocation (0x305019));
    stems().perform (invocation (0x305022));
    EXPECT_EQ (stems().m_soloTrack, -1);

    // States sent with method 99.
    stems().perform (invocation (0x305016, 99, true));
    EXPECT_EQ (stems().m_soloTrack, 2);
    stems().perform (invocation (0x305016, 99, true));
    EXPECT_EQ (stems().m_soloTrack, 2);
    stems().perform (invocation (0x305016, 99, false));
    EXPECT_EQ (stems().m_soloTrack, -1);
    stems().perform (invocation (0x305020, 99, true));
    stems().perform (invocation (0x305020, 99, true));
    EXPECT_TRUE (muted (3));
}

TEST_F (ControllerFixture, SwitchCommandsHonourStatesSentWithMethod99)
{
    auto mix = fourStems();
    // The audio model gets a source and the stem mixer before any switch command is performed.
    app.app->m_audioModel.primarySource = silentSource();
    app.app->m_audioModel.stemsMixer = mix;

    const auto enabledAfter = [this] (int id, int method, bool keyDown) {
        stems().perform (invocation (id, method, keyDown));
        return stems().m_stemsEnabled.get();
    };

    // Traced results: with method 0, enable turns the mixer on and disable turns it off; with 99
    // and keyDown false, enable turns it off and disable turns it on; the toggle turns it on with
    // method 0, then off with 99 and keyDown true.
    EXPECT_TRUE (enabledAfter (0x305000, 0, false));
    EXPECT_FALSE (enabledAfter (0x305000, 99, false));
    EXPECT_TRUE (enabledAfter (0x305001, 99, false));
    EXPECT_FALSE (enabledAfter (0x305001, 0, true));
    EXPECT_TRUE (enabledAfter (0x305028, 0, false));
    EXPECT_FALSE (enabledAfter (0x305028, 99, true));
}

//==============================================================================
TEST_F (ControllerFixture, DraggingTheMixFaderSetsTheSongVolumeAndModelChangesMoveItBack)
{
    fourStems();
    // The panel goes on the desktop so that layout gives the fader a real height to drag on.
    panel->addToDesktop (0);
    panel->setVisible (true);
    testsupport::pumpMessagesFor (50);

    auto& fader = mixer().songStrip.fader;
    ASSERT_GT (fader.getHeight(), 20);
    const auto before = (float) dsp().GetTree()[IDs::songVolume];

    // A real drag on the fader, through the slider's own mouse handling.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = fader.getLocalBounds().getCentre().toFloat();
    const auto event = [&] (juce::Point<float> at, bool down) {
        // Each event targets the fader itself, with the drag starting from the fader's centre.
        return juce::MouseEvent (source, at, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &fader, &fader,
                                 juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
    };
    fader.mouseDown (event (centre, true));
    // A drag of 40 pixels upwards must raise the fader's value.
    fader.mouseDrag (event (centre.translated (0.0f, -40.0f), true));
    fader.mouseUp (event (centre.translated (0.0f, -40.0f), false));
    // The write to the model may arrive through the message loop, so messages are pumped until the
    // song volume differs.
    testsupport::pumpMessagesUntil ([&] { return (float) dsp().GetTree()[IDs::songVolume] != before; });

    const auto after = (float) dsp().GetTree()[IDs::songVolume];
    EXPECT_GT (after, before);
    EXPECT_NEAR (after, fader.getValue(), 1e-6);

    // Model to strip is immediate: the fader follows without pumping.
    dsp().songVolume.setValue (0.5f, nullptr);
    EXPECT_NEAR (fader.getValue(), 0.5, 1e-6);

    controller->onStemNameChanged (0, "Drums", "Drums");
    testsupport::pumpMessagesFor (50);
    EXPECT_TRUE (testsupport::saveSnapshot (*panel, "StemController_FourStems").existsAsFile());
}
} // namespace
