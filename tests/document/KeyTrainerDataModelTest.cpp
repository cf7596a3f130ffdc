/*
 * Tests KeyTrainerDataModel, which checks and spells key sequences and builds a key list from the
 * sequence and the song key. It applies the current key as a transposition of a DspDataModel and
 * announces song-key changes to its listeners. Each test calls keyChanged first to give the
 * trainer a song key, since the key list and the spelling depend on it.
 */
#include "document/KeyTrainerDataModel.h"

#include <gtest/gtest.h>

namespace
{
struct KeyTrainer : ::testing::Test
{
    // The trainer works on the fixture's DspDataModel, so tests can read the tuning it sets. The
    // second model is left null.
    void SetUp() override { trainer.SetModels (&dsp, nullptr); }

    struct SongKeys : KeyTrainerDataModel::Listener
    {
        void songKeyChanged (const juce::String& key) override { heard.add (key); }
        juce::StringArray heard;
    };

    DspDataModel dsp;
    KeyTrainerDataModel trainer;
};
} // namespace

TEST_F (KeyTrainer, SequencesAreValidatedNameByName)
{
    struct Case { const char* text; const char* error; };
    // A blank sequence gives the "at least one" message. Otherwise the result is the first unknown
    // key name, or empty when every name is valid; lower-case names and repeated spaces are
    // accepted.
    for (auto c : { Case { "", "Must enter at least ONE Key" }, Case { "    ", "Must enter at least ONE Key" },
                    Case { "C  F#   bb", "" }, Case { "C Cm D", "Cm" }, Case { " eb H", "H" }, Case { "Bb B", "" } })
        EXPECT_EQ (trainer.validateSequence (c.text, {}), c.error) << c.text;
}

TEST_F (KeyTrainer, PredefinedSequencesAreSpelledForTheSongsKey)
{
    struct Case { int type; const char* key; const char* text; };
    // A song key of "N" or "-" gives an empty sequence, and every name in a result is followed by
    // one space.
    for (auto c : { Case { 1, "Am", "A E B F# C# G# D# A# F C G D " }, Case { 3, "E", "E F F# G G# A A# B C C# D D# " },
                    Case { 2, "Db", "Db Gb Cb E A D G C F Bb Eb Ab " }, Case { 0, "F", "F C G D A E B Gb Db Ab Eb Bb " },
                    Case { 9, "C", "C G D A E B Gb Db Ab Eb Bb F " }, Case { 1, "N", "" }, Case { 1, "-", "" } })
        EXPECT_EQ (trainer.getPredefinedSequence (c.type, c.key), c.text) << c.type << " " << c.key;
}

TEST_F (KeyTrainer, TheKeyListFollowsTheSequenceAndTheSongKey)
{
    trainer.keyChanged ("C", 0, "C");
    trainer.m_predefinedSeq = 0;
    trainer.setSequence ("G F");
    // Relative to C, G gives 7 and F gives 5.
    EXPECT_EQ (trainer.getKeys(), (std::vector<int> { 7, 5 }));
    EXPECT_EQ (trainer.m_sequence.get(), "G F");

    trainer.rebuildKeyList();
    // Rebuilding moves G to -5, which is 7 minus 12, while F stays at 5.
    EXPECT_EQ (trainer.getKeys(), (std::vector<int> { -5, 5 }));

    trainer.setSequence ("G Hm");
    EXPECT_EQ (trainer.m_sequence.get(), "G F") << "an invalid sequence is not taken";
}

TEST_F (KeyTrainer, TheCurrentKeyTransposesTheSongAndSwitchingOffGivesTheTranspositionBack)
{
    trainer.keyChanged ("C", 0, "C");
    trainer.m_predefinedSeq = 0;
    trainer.setSequence ("D E");
    // The tuning is set as octaves, semitones and cents, which are the values restored at the end.
    dsp.SetTuning (1, 3, 20);

    trainer.setEnabled (true);
    // Enabling keeps the earlier 3 semitones but leaves the tuning alone until a listener restarts
    // the trainer.
    EXPECT_EQ (trainer.m_preSemitones.get(), 3);
    EXPECT_EQ (dsp.tuning_semitones.get(), 3) << "applied only when a listener restarts the trainer";

    trainer.keyIndex = 1;
    // Key index 1 is E, 4 semitones above C. This replaces the stored 3 rather than adding to it.
    trainer.applyCurrentKey();
    EXPECT_EQ (dsp.tuning_semitones.get(), 4);
    trainer.keyIndex = 7;
    trainer.applyCurrentKey();
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);

    trainer.setEnabled (false);
    EXPECT_EQ (dsp.tuning_octaves.get(), 1);
    EXPECT_EQ (dsp.tuning_semitones.get(), 3);
    EXPECT_EQ (dsp.tuning_cents.get(), 20);
}

TEST_F (KeyTrainer, ASongKeyWithoutARootLeavesTheSequenceAndKeysAlone)
{
    SongKeys songKeys;
    trainer.addListener (&songKeys);
    trainer.keyChanged ("E", 0, "E");
    trainer.setEnabled (true);
    const auto text = trainer.m_sequence.get();
    const auto keys = trainer.getKeys();
    ASSERT_EQ (keys.size(), 12u);

    // The same key with a new spelling updates only the display and announces nothing.
    trainer.keyChanged ("E", 0, "Fb");
    EXPECT_EQ (trainer.getDisplayKey(), "Fb");
    EXPECT_EQ (songKeys.heard, juce::StringArray ("E")) << "the same key again is not announced";

    for (auto key : { "N", "-" })
    {
        trainer.keyChanged (key, 0, key);
        EXPECT_EQ (trainer.m_sequence.get(), text) << key;
        EXPECT_EQ (trainer.getKeys(), keys) << key;
    }
    EXPECT_EQ (trainer.getSongKey(), "");
    // "N" and "-" are announced, with "-" passed on as an empty key, but they leave the sequence
    // and keys alone.
    EXPECT_EQ (songKeys.heard, juce::StringArray ({ "E", "N", "" }));
    trainer.removeListener (&songKeys);
}
