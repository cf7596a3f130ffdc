#include "models/DspDataModel.h"

#include "models/Identifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int centsPerOctave = 1200;
constexpr int maxShiftCents = DspDataModel::maxShiftOctaves * centsPerOctave;

// A factor narrowed to float misses its whole number of cents by up to about 1e-4 cents, often on
// the low side; truncating that would turn 7 semitones into 7 semitones less one cent.
constexpr double wholeCentTolerance = 1.0e-3;

/** The shift of a sane factor in cents, truncated toward zero. */
int factorToCents (float factor)
{
    const auto cents = std::log2 (static_cast<double> (factor)) * centsPerOctave;
    const auto nearest = std::round (cents);
    const auto whole = std::abs (cents - nearest) < wholeCentTolerance ? nearest : std::trunc (cents);
    return std::clamp (static_cast<int> (whole), -maxShiftCents, maxShiftCents);
}
} // namespace

DspDataModel::DspDataModel()
    : m_tree (IDs::DspData)
{
    speed.referTo (m_tree, IDs::speed, nullptr, 1.0f);
    pitch_scale.referTo (m_tree, IDs::pitch_scale, nullptr, 1.0f);
    tuning_semitones.referTo (m_tree, IDs::tuning_semitones, nullptr, 0);
    tuning_cents.referTo (m_tree, IDs::tuning_cents, nullptr, 0);
    tuning_octaves.referTo (m_tree, IDs::tuning_octaves, nullptr, 0);
    songVolume.referTo (m_tree, IDs::songVolume, nullptr, 1.0f);
    songMuted.referTo (m_tree, IDs::songMuted, nullptr, false);
    masterVolume.referTo (m_tree, IDs::masterVolume, nullptr, 1.0f);
    isoPan.referTo (m_tree, IDs::isoPan, nullptr, 0.0f);
    isoEQ.referTo (m_tree, IDs::isoEQ, nullptr, 0.0f);
    isoEnabled.referTo (m_tree, IDs::isoEnabled, nullptr, false);
    centreFrequencyHz.referTo (m_tree, IDs::centreFrequencyHz, nullptr, 0.0);

    m_tree.addListener (this);
}

DspDataModel::~DspDataModel()
{
    m_tree.removeListener (this);
}

float DspDataModel::toSanePitchFactor (float factor) noexcept
{
    if (! std::isfinite (factor) || factor <= 0.0f)
        return 1.0f;

    const auto limit = static_cast<float> (1 << maxShiftOctaves);
    return std::clamp (factor, 1.0f / limit, limit);
}

float DspDataModel::toSaneSpeed (float value) noexcept
{
    return std::isfinite (value) ? std::clamp (value, minSpeed, maxSpeed) : 1.0f;
}

void DspDataModel::SetSpeed (float newSpeed)
{
    const auto sane = toSaneSpeed (newSpeed);

    if (sane != speed.get())
        speed = sane;
}

void DspDataModel::SetTuning (int octaves, int semitones, int cents)
{
    const juce::ScopedValueSetter<bool> updating (m_updatingTuning, true);

    // Bounds far beyond any real shift keep the sums below from overflowing on a damaged song file.
    octaves = std::clamp (octaves, -maxShiftOctaves, maxShiftOctaves);
    semitones = std::clamp (semitones, -12 * maxShiftOctaves, 12 * maxShiftOctaves);
    cents = std::clamp (cents, -maxShiftCents, maxShiftCents);

    if (cents < -50)
    {
        cents += 100;
        --semitones;
    }
    else if (cents > 50)
    {
        cents -= 100;
        ++semitones;
    }

    // The shift as a whole stays within the limit, and the parts stored add up to the factor stored:
    // past the limit the octaves asked for are kept and the semitones make up the rest.
    auto totalCents = octaves * centsPerOctave + semitones * 100 + cents;

    if (std::abs (totalCents) > maxShiftCents)
    {
        totalCents = totalCents > 0 ? maxShiftCents : -maxShiftCents;
        cents = 0;
        semitones = (totalCents - octaves * centsPerOctave) / 100;
    }

    tuning_cents = cents;
    tuning_semitones = semitones;
    tuning_octaves = octaves;

    pitch_scale = toSanePitchFactor (static_cast<float> (std::pow (2.0, static_cast<double> (totalCents) / centsPerOctave)));
}

void DspDataModel::dataModelPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The cached values hear the change as tree listeners too, maybe after this model.
    refreshCachedValues();

    if (! m_updatingTuning)
    {
        if (property == IDs::tuning_octaves)
            SetTuning (static_cast<int> (tree[property]), tuning_semitones.get(), tuning_cents.get());
        else if (property == IDs::tuning_semitones)
            SetTuning (tuning_octaves.get(), static_cast<int> (tree[property]), tuning_cents.get());
        else if (property == IDs::tuning_cents)
            SetTuning (tuning_octaves.get(), tuning_semitones.get(), static_cast<int> (tree[property]));
        else if (property == IDs::pitch_scale)
            derivePartsFromFactor();
        else if (property == IDs::speed)
            keepSpeedSane();
    }

    m_listeners.call ([&] (Listener& l) { l.dspPropertyChanged (tree, property); });
}

void DspDataModel::derivePartsFromFactor()
{
    const juce::ScopedValueSetter<bool> updating (m_updatingTuning, true);

    const auto stored = m_tree.hasProperty (IDs::pitch_scale) ? static_cast<float> (m_tree[IDs::pitch_scale]) : 1.0f;
    const auto factor = toSanePitchFactor (stored);

    // Upward shifts take whole octaves; downward ones are told in semitones alone.
    auto cents = factorToCents (factor);
    auto octaves = 0;
    auto semitones = 0;

    if (cents >= centsPerOctave)
    {
        octaves = cents / centsPerOctave;
        cents %= centsPerOctave;
    }

    if (cents > 50)
    {
        const auto steps = (cents - 50 + 99) / 100;
        cents -= 100 * steps;
        semitones += steps;
    }
    else if (cents < -50)
    {
        const auto steps = (-cents - 50 + 99) / 100;
        cents += 100 * steps;
        semitones -= steps;
    }

    tuning_octaves = octaves;
    tuning_semitones = semitones;
    tuning_cents = cents;

    // A factor the processor cannot use is replaced, so that every listener reads a sane one.
    if (! (factor == stored))
        pitch_scale = factor;
}

void DspDataModel::keepSpeedSane()
{
    // A song file or a caller may write any number; the listeners read the speed that will play.
    const auto stored = static_cast<float> (m_tree[IDs::speed]);

    if (const auto sane = toSaneSpeed (stored); ! (sane == stored))
    {
        const juce::ScopedValueSetter<bool> updating (m_updatingTuning, true);
        speed = sane;
    }
}

void DspDataModel::refreshCachedValues()
{
    speed.forceUpdateOfCachedValue();
    pitch_scale.forceUpdateOfCachedValue();
    tuning_semitones.forceUpdateOfCachedValue();
    tuning_cents.forceUpdateOfCachedValue();
    tuning_octaves.forceUpdateOfCachedValue();
    songVolume.forceUpdateOfCachedValue();
    songMuted.forceUpdateOfCachedValue();
    masterVolume.forceUpdateOfCachedValue();
    isoPan.forceUpdateOfCachedValue();
    isoEQ.forceUpdateOfCachedValue();
    isoEnabled.forceUpdateOfCachedValue();
    centreFrequencyHz.forceUpdateOfCachedValue();
}
