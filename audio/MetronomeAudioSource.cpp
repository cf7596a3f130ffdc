#include "audio/MetronomeAudioSource.h"

MetronomeAudioSource::MetronomeAudioSource() = default;
MetronomeAudioSource::~MetronomeAudioSource() = default;

void MetronomeAudioSource::prepareToPlay (int, double newSampleRate)
{
    sampleRate = newSampleRate;
}

void MetronomeAudioSource::renderClicks (juce::AudioBuffer<float>&, int, int numSamples, int songPosition, double speed)
{
    if (! active)
        return;

    // The click sounds come with the metronome itself; until then the source only keeps in step.
    if (syncedPosition < 0 || syncedPosition != songPosition)
        syncedPosition = songPosition;
    syncedPosition += (int) (speed * numSamples);
}

void MetronomeAudioSource::swapBars (std::shared_ptr<const BeatTimings>& newBars) noexcept
{
    bars.swap (newBars);
    nextBar = 0;
    syncedPosition = -1;
}

void MetronomeAudioSource::swapTimeSignatures (std::unique_ptr<std::vector<TimeSignature>>& newSignatures) noexcept
{
    timeSignatures.swap (newSignatures);
    syncedPosition = -1;
}
