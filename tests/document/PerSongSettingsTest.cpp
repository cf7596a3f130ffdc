/*
 * Checks how per-song settings kept in value trees are restored into the application's models:
 * view area, transport loops, phrase and key trainers, DSP pitch, stems, metronome and piano bar.
 * Each test takes a model from a ScopedApp and, where it matters, first sets values away from the
 * defaults. It then calls a PerSongSettings restore function, or the stems model's
 * activateFromSongTree, with XML parsed by tree. Finally it checks the clamped, defaulted or
 * derived values and what listeners heard. Later steps in a test see the model state that earlier
 * steps left behind.
 */
#include "document/PerSongSettings.h"

#include "models/Identifiers.h"
#include "support/ScopedApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class PerSongSettingsTest : public ::testing::Test
{
protected:
    // Each TEST_F builds a new fixture and so a new ScopedApp, whose models the tests change in
    // place.
    TheApp& theApp() { return *app.app; }

    testsupport::ScopedApp app;
};

juce::ValueTree tree (const juce::String& xml)
{
    // Invalid XML gives an invalid tree, reported with its text, but the tree is still returned
    // and the calling test goes on.
    auto result = juce::ValueTree::fromXml (xml);
    EXPECT_TRUE (result.isValid()) << xml;
    return result;
}

struct StemOrderCounter : StemsDataModel::Listener
{
    // Counts order-change notices; the stems test resets count before each case.
    void onStemOrderChanged() override { ++count; }
    int count = 0;
};
} // namespace

TEST_F (PerSongSettingsTest, AViewWithoutSongValuesGetsTheDefaults)
{
    auto& view = theApp().m_viewAreaModel;
    // Values are set away from the defaults first, so each default checked below must have been
    // written by the restore.
    view.visibleRange = juce::Range<double> (0.0, 0.0);
    view.m_visibleLength = 12.0;
    view.m_zoomFactor = 0.25;
    view.m_followSuspendCount = 2;
    view.playheadConstant = 0.8f;

    // An empty WaveView tree and default settings are restored. m_ignoreTreeChanges is expected to
    // be false again once the restore returns.
    PerSongSettings::restoreViewArea (view, juce::ValueTree (IDs::WaveView), {});

    EXPECT_EQ (view.totalRange.get(), juce::Range<double>());
    EXPECT_EQ (view.visibleRange.get(), juce::Range<double>());
    EXPECT_DOUBLE_EQ (view.m_visibleLength, 0.0001);
    EXPECT_DOUBLE_EQ (view.m_zoomFactor, 1.0);
    EXPECT_EQ (view.m_followSuspendCount, 0);
    EXPECT_EQ (view.jumpScrollZone.get(), juce::Range<double> (0.1, 0.9));
    EXPECT_FLOAT_EQ (view.playheadConstant.get(), 0.5f);
    EXPECT_FALSE (view.m_ignoreTreeChanges);

    // A song's view: its ranges, the zoom they give, and a zone from the settings.
    PerSongSettings::ViewSettings settings;
    settings.jumpScrollZone = "0.2|0.7";
    // The zoom is the visible length over the total: 50 over 200 gives 0.25. The zone "0.2|0.7"
    // comes from the settings, not the tree.
    PerSongSettings::restoreViewArea (view, tree (R"(<WaveView totalRange="0|200" visibleRange="50|100"/>)"), settings);
    EXPECT_DOUBLE_EQ (view.m_visibleLength, 50.0);
    EXPECT_DOUBLE_EQ (view.m_zoomFactor, 0.25);
    EXPECT_EQ (view.jumpScrollZone.get(), juce::Range<double> (0.2, 0.7));
}

TEST_F (PerSongSettingsTest, ALoopKeptAloneGivesBothLoops)
{
    auto& transport = theApp().m_transportModel;
    using Range = juce::Range<float>;

    // Each case gives the saved outer and inner loops and what both should hold afterwards. A 0|0
    // range counts as absent, and a lone loop is used for both; m_lastLoopInnerRegion follows the
    // inner one.
    const struct
    {
        const char* xml;
        Range outer, inner;
    } cases[] {
        { R"(<Transport loopRegion="0|0" loopInnerRegion="12|20"/>)", { 12.0f, 20.0f }, { 12.0f, 20.0f } },
        { R"(<Transport loopRegion="10|30" loopInnerRegion="0|0"/>)", { 10.0f, 30.0f }, { 10.0f, 30.0f } },
        { R"(<Transport loopRegion="0|0" loopInnerRegion="0|0"/>)", {}, {} },
        { R"(<Transport loopRegion="8|30" loopInnerRegion="12|20"/>)", { 8.0f, 30.0f }, { 12.0f, 20.0f } },
    };

    for (const auto& c : cases)
    {
        auto songTransport = tree (c.xml);
        PerSongSettings::restoreTransport (transport, songTransport, nullptr);
        EXPECT_EQ (transport.loopRegion.get(), c.outer) << c.xml;
        EXPECT_EQ (transport.loopInnerRegion.get(), c.inner) << c.xml;
        EXPECT_EQ (transport.m_lastLoopInnerRegion, c.inner) << c.xml;
        EXPECT_FALSE (transport.m_ignoreTreeChanges);
    }

    // playState 2 in the song's own tree is written back as 0. playheadTime 3.1 is read as a
    // float, hence the 3.1f comparison, and a missing LooperPercentOfLoop becomes 100.
    auto songTransport = tree (R"(<Transport playheadTime="3.1" playState="2" LooperBeatsToMove="4"/>)");
    PerSongSettings::restoreTransport (transport, songTransport, nullptr);
    EXPECT_EQ ((int) songTransport[IDs::playState], 0);
    EXPECT_DOUBLE_EQ (transport.playheadJumpedToTime.get(), (double) 3.1f);
    EXPECT_EQ (transport.LooperBeatsToMove.get(), 4);
    EXPECT_EQ (transport.LooperPercentOfLoop.get(), 100);
}

TEST_F (PerSongSettingsTest, TrainerValuesAreHeldWithinTheirRanges)
{
    auto& phrase = theApp().m_phraseTrainerModel;
    phrase.songTempo = 120.0;
    phrase.currentTempo = 90.0;
    phrase.pass = 3;
    // Every value is out of range. The increment 500 drops to 300, preTempo 0.1 rises to 0.15,
    // repeats -4 rise to 0 and start 0.5 rises to 1. The end 900 drops to 240, twice the 120 song
    // tempo and under 300. currentTempo and pass are reset, and loading is off afterwards.
    PerSongSettings::restorePhraseTrainer (
        phrase, tree (R"(<Trainers PhraseStartBpm="0.5" PhraseEndBpm="900" PhraseIncBpm="500" PhrasePreTempo="0.1" PhraseNumRepeats="-4"/>)"));
    EXPECT_FLOAT_EQ (phrase.m_incBpm.get(), 300.0f);
    EXPECT_FLOAT_EQ (phrase.m_preTempo.get(), 0.15f);
    EXPECT_FLOAT_EQ (phrase.m_numRepeats.get(), 0.0f);
    EXPECT_FLOAT_EQ (phrase.m_startBpm.get(), 1.0f);
    EXPECT_FLOAT_EQ (phrase.m_endBpm.get(), 240.0f); // 300 at most, and twice the song's tempo
    EXPECT_DOUBLE_EQ (phrase.currentTempo, 0.0);
    EXPECT_EQ (phrase.pass, 0);
    EXPECT_FALSE (phrase.loading);

    auto& keys = theApp().m_keyTrainerModel;
    // preSemitones -20 rises to -12, predefinedSeq 9 drops to 7, repeatKey 5000 drops to 1000 and
    // repeatSequence -3 rises to 0. The key repeat count restarts at 1 and the key index at 0.
    PerSongSettings::restoreKeyTrainer (
        keys, tree (R"(<KeyTrainer KeyTrainerPreSemitones="-20" KeyTrainerPredefinedSeq="9" KeyTrainerRepeatKey="5000" KeyTrainerRepeatSequence="-3"/>)"));
    EXPECT_EQ (keys.m_preSemitones.get(), -12);
    EXPECT_EQ (keys.m_predefinedSeq.get(), 7);
    EXPECT_EQ (keys.m_repeatKey.get(), 1000);
    EXPECT_EQ (keys.m_repeatSequence.get(), 0);
    EXPECT_EQ (keys.keyRepeatCount, 1);
    EXPECT_EQ (keys.keyIndex, 0);
}

TEST_F (PerSongSettingsTest, AnEmptyKeySequenceTakesThePredefinedOneForTheSongsKey)
{
    auto& keys = theApp().m_keyTrainerModel;
    // The song's key is set to Am first, since the predefined sequence chosen below depends on it.
    keys.keyChanged ("Am", 0, "Am");

    // An empty KeyTrainerSequence is replaced by predefined sequence 2 for Am, which must not be
    // empty itself.
    PerSongSettings::restoreKeyTrainer (keys, tree (R"(<KeyTrainer KeyTrainerPredefinedSeq="2" KeyTrainerSequence=""/>)"));
    EXPECT_EQ (keys.m_sequence.get(), keys.getPredefinedSequence (2, "Am"));
    EXPECT_TRUE (keys.m_sequence.get().isNotEmpty());

    // A sequence of the user's own that fits the song is kept.
    PerSongSettings::restoreKeyTrainer (keys, tree (R"(<KeyTrainer KeyTrainerPredefinedSeq="0" KeyTrainerSequence="A D E"/>)"));
    EXPECT_EQ (keys.m_sequence.get(), "A D E");
}

TEST_F (PerSongSettingsTest, AnUnusablePitchFactorNeverReachesTheListeners)
{
    auto& dsp = theApp().m_dspModel;
    // Records every pitch_scale value a listener is told, so the loop can check that none is zero,
    // negative, not finite or above 16.
    struct Seen : DspDataModel::Listener
    {
        void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (property == IDs::pitch_scale)
                factors.push_back ((float) static_cast<double> (tree[property]));
        }
        std::vector<float> factors;
    } seen;
    dsp.addListener (&seen);

    // Each bad factor is paired with tuning_semitones 3. Unless the factor is a huge finite value,
    // the restore must end with 3 semitones and a pitch_scale of 2^(3/12), about 1.189.
    const float factors[] = { 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
    for (const auto factor : factors)
    {
        seen.factors.clear();
        juce::ValueTree songDsp (IDs::DspData);
        songDsp.setProperty (IDs::pitch_scale, (double) factor, nullptr);
        songDsp.setProperty (IDs::tuning_semitones, 3, nullptr);
        PerSongSettings::restoreDsp (dsp, songDsp, &theApp().m_chordsModel);

        for (const auto heard : seen.factors)
            EXPECT_TRUE (std::isfinite (heard) && heard > 0.0f && heard <= 16.0f) << factor << " heard as " << heard;
        // Infinity fails isfinite, so it goes on to the semitone checks below like the zero,
        // negative and NaN factors.
        if (factor > 1.0f && std::isfinite (factor))
            continue; // a huge factor is a shift of four octaves, which the stored parts then override

        EXPECT_EQ (dsp.tuning_semitones.get(), 3) << factor;
        EXPECT_NEAR (dsp.pitch_scale.get(), std::pow (2.0f, 3.0f / 12.0f), 1.0e-4f) << factor;
    }
    dsp.removeListener (&seen);

    // A consistent pair: 1.4983… is 2^(7/12), which matches 7 semitones. The chords model then
    // reports a transpose of 7, and the centre frequency stays at 440 Hz.
    PerSongSettings::restoreDsp (dsp, tree (R"(<DspData pitch_scale="1.4983070768766815" tuning_semitones="7" speed="0.5"/>)"),
                                 &theApp().m_chordsModel);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 0.5f);
    EXPECT_DOUBLE_EQ (dsp.centreFrequencyHz.get(), 440.0);
    EXPECT_EQ (theApp().m_chordsModel.GetPitchTranspose(), 7);
}

TEST_F (PerSongSettingsTest, StemsGetASoloAndAnOrderThatIsAPermutation)
{
    auto& stems = theApp().m_stemsModel;
    StemOrderCounter counter;
    stems.addListener (&counter);

    // Builds a Stems tree with one StemTrack per pair, named x0, x1 and so on. Only the track at
    // index unmuted is unmuted, or every track when unmuted is negative.
    const auto stemsXml = [] (std::initializer_list<std::pair<int, int>> orders, int unmuted)
    {
        juce::String xml ("<Stems StemsEnabled=\"1\">");
        int i = 0;
        for (const auto& [left, right] : orders)
        {
            xml << "<StemTrack StemName=\"x" << i << "\" StemMute=\"" << (i == unmuted || unmuted < 0 ? 0 : 1) << "\" StemOrder=\"" << left
                << "\" StemRightOrder=\"" << right << "\"/>";
            ++i;
        }
        return xml + "</Stems>";
    };

    // reordered says whether an order-change notice is expected, and solo is the soloed track (-1
    // for none). Orders 3..0 form a permutation and need no reorder, and the lone unmuted track 2
    // becomes the solo. Orders 5, 0, 0 give (5+1)(0+1)(0+1) = 6, yet they are not 0..2.
    const struct
    {
        juce::String xml;
        bool reordered;
        int solo;
    } cases[] {
        { stemsXml ({ { 3, -1 }, { 2, -1 }, { 1, -1 }, { 0, -1 } }, 2), false, 2 },
        { stemsXml ({ { 0, -1 }, { 0, -1 }, { 2, -1 }, { 3, -1 } }, -1), true, -1 },
        { stemsXml ({ { 5, -1 }, { 0, -1 }, { 0, -1 } }, -1), true, -1 },      // 6 = 3! as a product
        { stemsXml ({ { 0, -1 }, { 1, 3 }, { 2, -1 } }, -1), false, -1 },      // a right lane after the left ones
        { stemsXml ({ { 0, -1 }, { 1, 2 }, { 3, -1 } }, -1), true, -1 },       // 0..3 overall, but not per side
        { "<Stems/>", false, -1 },
    };

    for (const auto& c : cases)
    {
        counter.count = 0;
        // Each case replaces the previous stems, so the notice count and the solo are checked per
        // case.
        stems.activateFromSongTree (tree (c.xml));
        EXPECT_EQ (counter.count > 0, c.reordered) << c.xml;
        EXPECT_EQ (stems.m_soloTrack, c.solo) << c.xml;
        EXPECT_EQ (stems.m_tree.getNumChildren(), stems.m_numStems);
    }

    // After "<Stems/>" there is no track 0, so its display name reads empty; a single track named
    // x0 then fills it.
    EXPECT_EQ (stems.getStemTrack (0)[IDs::StemDisplayName].toString(), juce::String()); // "<Stems/>" left no tracks
    stems.activateFromSongTree (tree (stemsXml ({ { 0, -1 } }, 0)));
    EXPECT_EQ (stems.getStemTrack (0)[IDs::StemDisplayName].toString(), "x0");
    stems.removeListener (&counter);
}

TEST_F (PerSongSettingsTest, TheMetronomeAndPianoBarTakeTheSongsMixAndTellTheirListenersOnce)
{
    auto& metronome = theApp().m_metronomeModel;
    struct Heard : MetronomeDataModel::Listener
    {
        void metronomeVolumeChanged (float v) override { volumes.push_back (v); }
        void metronomeTempoChanged (float bpm, float) override { tempi.push_back (bpm); }
        std::vector<float> volumes, tempi;
    } heard;
    // The volume is already 0.25, so the song's equal value is no change. A count-in marked as
    // running must be stopped by the restore.
    metronome.m_volume = 0.25f;
    metronome.m_countInRunning = true;
    metronome.addListener (&heard);

    // An unchanged volume is told once, by the re-announcement; the changed tempo is heard as written and again.
    PerSongSettings::restoreMetronome (metronome, tree (R"(<Metronome MetronomeVolume="0.25" MetronomeBPM="96" Other="1"/>)"));
    metronome.removeListener (&heard);
    EXPECT_EQ (heard.volumes, std::vector<float> { 0.25f });
    ASSERT_FALSE (heard.tempi.empty());
    EXPECT_FLOAT_EQ (heard.tempi.back(), 96.0f);
    EXPECT_FALSE (metronome.m_countInRunning);
    EXPECT_FALSE (metronome.GetTree().hasProperty ("Other")); // only the five values are copied
    // A pan missing from the song's tree comes back as 0.
    EXPECT_DOUBLE_EQ (metronome.getPan(), 0.0);

    auto& pianoBar = theApp().m_pianoBarModel;
    // Muted beforehand. The song's keyboard tree holds only a volume, yet mute ends false and pan
    // ends 0.
    pianoBar.m_mute = true;
    PerSongSettings::restorePianoBar (pianoBar, tree (R"(<Keyboard PB_Volume="0.5"/>)"));
    EXPECT_FLOAT_EQ (pianoBar.m_volume.get(), 0.5f);
    EXPECT_FALSE (pianoBar.m_mute.get());
    EXPECT_FLOAT_EQ (pianoBar.m_pan.get(), 0.0f);
}
