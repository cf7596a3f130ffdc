/*
 * Checks DspDataModel, which holds playback settings as cached values on a DspData tree and keeps
 * the pitch factor and its octave, semitone and cent parts in step. Writing the factor sets the
 * parts, and writing a part recomputes the factor. A factor or speed the processor could not use
 * is replaced before listeners read it. PropertyLog records each announced property and the factor
 * the tree held at that moment, so tests check both the order of notifications and what a listener
 * would have read.
 */
#include "models/DspDataModel.h"

#include "models/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct PropertyLog : DspDataModel::Listener
{
    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        heard.add (property.toString());
        factorsRead.add (static_cast<float> (tree[IDs::pitch_scale]));
    }

    juce::StringArray heard;
    juce::Array<float> factorsRead;
};

struct Parts { int octaves, semitones, cents; };

Parts partsOf (const DspDataModel& model)
{
    return { model.tuning_octaves.get(), model.tuning_semitones.get(), model.tuning_cents.get() };
}

// The factor for a shift in cents is 2^(cents/1200), narrowed to float as the model stores it. For
// example, 1200 cents gives 2.0.
float factorOfCents (double cents) { return static_cast<float> (std::pow (2.0, cents / 1200.0)); }

void expectParts (const DspDataModel& model, Parts expected, const juce::String& context)
{
    const auto parts = partsOf (model);
    EXPECT_EQ (parts.octaves, expected.octaves) << context;
    EXPECT_EQ (parts.semitones, expected.semitones) << context;
    EXPECT_EQ (parts.cents, expected.cents) << context;
}
} // namespace

TEST (DspDataModel, StartsAtTheDefaultsOnItsOwnTree)
{
    DspDataModel model;

    EXPECT_EQ (model.GetTree().getType(), IDs::DspData);
    EXPECT_EQ (model.speed.get(), 1.0f);
    EXPECT_EQ (model.pitch_scale.get(), 1.0f);
    expectParts (model, { 0, 0, 0 }, "defaults");
    EXPECT_EQ (model.songVolume.get(), 1.0f);
    EXPECT_FALSE (model.songMuted.get());
    EXPECT_EQ (model.masterVolume.get(), 1.0f);
    EXPECT_EQ (model.isoPan.get(), 0.0f);
    EXPECT_EQ (model.isoEQ.get(), 0.0f);
    EXPECT_FALSE (model.isoEnabled.get());
    EXPECT_EQ (model.centreFrequencyHz.get(), 0.0);
}

TEST (DspDataModel, APitchFactorIsSplitIntoOctavesSemitonesAndCents)
{
    struct Case { float factor; Parts parts; };

    // Factors below 1 use negative semitones, never octaves, so 0.5 gives -12 semitones. Cents
    // stay within 50 either way: 1.03 lies just over 51 cents above 1, which becomes 1 semitone
    // and -49 cents.
    for (auto c : { Case { 2.0f, { 1, 0, 0 } }, Case { 0.5f, { 0, -12, 0 } }, Case { 4.0f, { 2, 0, 0 } },
                    Case { 0.25f, { 0, -24, 0 } }, Case { 1.0296f, { 0, 0, 50 } }, Case { 1.03f, { 0, 1, -49 } },
                    Case { factorOfCents (-50.7), { 0, 0, -50 } }, Case { factorOfCents (-51.2), { 0, -1, 49 } },
                    Case { factorOfCents (2550), { 2, 1, 50 } }, Case { factorOfCents (1251.2), { 1, 1, -49 } } })
    {
        DspDataModel model;
        model.GetTree().setProperty (IDs::pitch_scale, c.factor, nullptr);

        expectParts (model, c.parts, juce::String (c.factor, 6));
        EXPECT_EQ (model.pitch_scale.get(), c.factor) << "a sane factor is kept as it is";
    }
}

TEST (DspDataModel, EveryWholeCentShiftWrittenAsAFactorReadsBackAsThoseCents)
{
    // A factor narrowed to float lies just below its whole cents about half of the time.
    DspDataModel model;

    // Covers four octaves each way in whole cents. Cents stay within 50, and octaves appear only
    // for upward shifts of 1200 or more.
    for (int shift = -4800; shift <= 4800; ++shift)
    {
        model.pitch_scale = factorOfCents (shift);
        const auto parts = partsOf (model);

        ASSERT_EQ (parts.octaves * 1200 + parts.semitones * 100 + parts.cents, shift);
        ASSERT_LE (std::abs (parts.cents), 50) << shift;
        ASSERT_TRUE (parts.octaves == 0 || shift >= 1200) << shift;
    }
}

TEST (DspDataModel, SetTuningFoldsTheCentsOnceAndWritesTheFactor)
{
    struct Case { Parts in, stored; double totalCents; };

    // The cents are folded once only. So 70 becomes 1 semitone and -30, while 170 becomes 1 and
    // +70, not 2 and -30. Above 4800 cents the total is clamped: {4, 1, -30} is 4870 cents and is
    // stored as {4, 0, 0}.
    for (auto c : { Case { { 0, 0, 70 }, { 0, 1, -30 }, 70 }, Case { { 0, 0, 170 }, { 0, 1, 70 }, 170 },
                    Case { { 0, 0, -70 }, { 0, -1, 30 }, -70 }, Case { { 1, 2, 0 }, { 1, 2, 0 }, 1400 },
                    Case { { 0, -3, 50 }, { 0, -3, 50 }, -250 },
                    // Past four octaves in total the parts are cut back with the factor.
                    Case { { 1, 48, 0 }, { 1, 36, 0 }, 4800 }, Case { { 4, 1, -30 }, { 4, 0, 0 }, 4800 },
                    Case { { 0, 48, 50 }, { 0, 48, 0 }, 4800 }, Case { { -4, -48, 0 }, { -4, 0, 0 }, -4800 },
                    Case { { 9, 0, 0 }, { 4, 0, 0 }, 4800 } })
    {
        DspDataModel model;
        model.SetTuning (c.in.octaves, c.in.semitones, c.in.cents);

        const auto context = juce::String (c.in.octaves) + " " + juce::String (c.in.semitones) + " " + juce::String (c.in.cents);
        expectParts (model, c.stored, context);
        EXPECT_EQ (model.pitch_scale.get(), factorOfCents (c.totalCents)) << context;
    }
}

// Writing a part announces the recomputed factor before the part. Writing the factor announces the
// parts before the factor.
TEST (DspDataModel, ListenersHearTheDerivedPropertiesBeforeTheOneThatChanged)
{
    DspDataModel model;
    model.SetTuning (0, 0, 0); // a song's tree holds every part
    PropertyLog log;
    model.addListener (&log);

    model.tuning_semitones = 3;
    EXPECT_EQ (log.heard, juce::StringArray ({ "pitch_scale", "tuning_semitones" }));
    EXPECT_EQ (model.pitch_scale.get(), factorOfCents (300));

    log.heard.clear();
    model.pitch_scale = 2.0f;
    EXPECT_EQ (log.heard, juce::StringArray ({ "tuning_octaves", "tuning_semitones", "pitch_scale" }));
    expectParts (model, { 1, 0, 0 }, "2.0");

    log.heard.clear();
    model.tuning_cents = 70;
    // The 70 cents is heard as written, then folded into 1 semitone and -30 cents, so tuning_cents
    // is announced twice.
    EXPECT_EQ (log.heard, juce::StringArray ({ "tuning_cents", "tuning_semitones", "pitch_scale", "tuning_cents" }));
    expectParts (model, { 1, 1, -30 }, "a control's 70 cents");

    log.heard.clear();
    model.songVolume = 0.5f;
    model.songVolume = 0.5f;
    EXPECT_EQ (log.heard, juce::StringArray ({ "songVolume" }));
}

TEST (DspDataModel, AFactorTheProcessorCannotUseIsReplacedBeforeAnyListenerReadsIt)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    struct Case { float factor; float sane; Parts parts; };

    // Zero, negative, NaN and infinite factors become 1. Factors past 16 or below 1/16 are clamped
    // there, which is 4 octaves up or 48 semitones down.
    for (auto c : { Case { 0.0f, 1.0f, { 0, 0, 0 } }, Case { -2.0f, 1.0f, { 0, 0, 0 } }, Case { nan, 1.0f, { 0, 0, 0 } },
                    Case { infinity, 1.0f, { 0, 0, 0 } }, Case { -infinity, 1.0f, { 0, 0, 0 } },
                    Case { 1.0e30f, 16.0f, { 4, 0, 0 } }, Case { 1.0e-30f, 1.0f / 16.0f, { 0, -48, 0 } } })
    {
        DspDataModel model;
        model.SetTuning (0, 5, 0); // so that even the factor 1 is a change
        PropertyLog log;
        model.addListener (&log);

        // As a damaged song file would bring it in.
        model.GetTree().setProperty (IDs::pitch_scale, c.factor, nullptr);

        const auto context = juce::String (c.factor);
        expectParts (model, c.parts, context);
        EXPECT_EQ (model.pitch_scale.get(), c.sane) << context;
        EXPECT_EQ (static_cast<float> (model.GetTree()[IDs::pitch_scale]), c.sane) << context;
        // The last notification is pitch_scale, and the factor read there must already be the
        // replacement.
        ASSERT_FALSE (log.factorsRead.isEmpty());
        EXPECT_EQ (log.factorsRead.getLast(), c.sane) << context;
        EXPECT_EQ (log.heard.strings.getLast(), "pitch_scale") << context;
    }
}

TEST (DspDataModel, AbsurdTuningPartsStillGiveAUsableFactor)
{
    // An extreme int in any one part still gives a finite factor between 1/16 and 16.
    for (auto property : { IDs::tuning_octaves, IDs::tuning_semitones, IDs::tuning_cents })
    {
        for (auto value : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
        {
            DspDataModel model;
            model.GetTree().setProperty (property, value, nullptr);

            const auto factor = model.pitch_scale.get();
            EXPECT_TRUE (std::isfinite (factor)) << property.toString() << " " << value;
            EXPECT_GE (factor, 1.0f / 16.0f) << property.toString() << " " << value;
            EXPECT_LE (factor, 16.0f) << property.toString() << " " << value;
        }
    }
}

TEST (DspDataModel, SpeedIsHeldWithinWhatTheControlsOffer)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float speed, stored; };

    // Speed is clamped to the range 0.1 to 2.0 and NaN becomes 1. The clamped value is written
    // back to the tree as well as the cached value.
    for (auto c : { Case { 100.0f, 2.0f }, Case { 0.01f, 0.1f }, Case { -3.0f, 0.1f }, Case { nan, 1.0f }, Case { 0.75f, 0.75f } })
    {
        DspDataModel model;
        model.GetTree().setProperty (IDs::speed, c.speed, nullptr);
        EXPECT_EQ (model.speed.get(), c.stored) << c.speed;
        EXPECT_EQ (static_cast<float> (model.GetTree()[IDs::speed]), c.stored) << c.speed;
    }
}
