/*
 * Feeds the audio device from the real-time processor. Each callback clears the outputs, only
 * takes the processor's commands while no song is present, and otherwise pulls a block from head.
 * audioDeviceAboutToStart points head at the processor or at a sample-rate converter around it. On
 * the message thread, SetAudioSource picks the song or the stem mix, hands it to the processor by
 * command and seeks it to the playhead; a remembered position is put back at the next device
 * start.
 */
#include "audio/SongAudioPlayer.h"

#include "app/TheApp.h"
#include "audio/DspCommunicator.h"

#include <iostream>

namespace
{
/** Once per run: 0 before the first callback, 1 during it, 2 after it, 3 once it is logged. */
std::atomic<int> firstCallbackStage { 0 };

// The timer checks every 50 ms whether the first callback has finished, so its log follows within
// about that time.
constexpr int firstCallbackPollMs = 50;

/** Channels an AudioBuffer refers to without allocating its own list of channel pointers. */
constexpr int channelsReferredWithoutAllocating = 32;
} // namespace

SongAudioPlayer::SongAudioPlayer (AudioEngine& audioEngine, QvAudioDeviceManager& manager, AudioDataModel& audio,
                                  TransportModel& transport)
    : engine (&audioEngine),
      deviceManager (&manager),
      audioModel (&audio),
      transportModel (&transport),
      sourceSampleRate ((int) audio.sampleRate.get()),
      firstCallbackLogger ([this] { logFirstCallback(); })
{
    // firstCallbackStage is shared by every player in the run; a player made after the log was
    // written starts no timer.
    if (firstCallbackStage.load() != 3)
        firstCallbackLogger.startTimer (firstCallbackPollMs);
}

SongAudioPlayer::~SongAudioPlayer()
{
    // The song is marked absent and the player taken off the device before the head, the converter
    // and the processor it may pull from are released.
    songSource.reset();
    songPresent = false;
    transportModel->removeListener (this);
    audioModel->removeListener (this);
    deviceManager->removeAudioCallback (this);
    firstCallbackLogger.stopTimer();
    head = nullptr;
    resampler.reset();
    processor.reset();
}

void SongAudioPlayer::SetProcessor (std::unique_ptr<DspProcessor> newProcessor)
{
    // Only one processor may be set, and not null: the callback uses it without a check.
    jassert (processor == nullptr && newProcessor != nullptr);
    processor = std::move (newProcessor);
}

//==============================================================================
void SongAudioPlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                        int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int ch = 0; ch < numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

    if (! songPresent.load (std::memory_order_acquire))
    {
        // The commands still arrive, and wait for no song: taken now, they apply in order.
        processor->applyCommands();
        processor->clearMeters();
        return;
    }

    int stage = 0;
    // The relaxed load skips the exchange on most callbacks; only the callback that moves the
    // stage from 0 to 1 counts as the first, and it stores 2 once its block is done.
    const auto isFirst = firstCallbackStage.load (std::memory_order_relaxed) == 0
                         && firstCallbackStage.compare_exchange_strong (stage, 1);

    if (auto* source = head.load (std::memory_order_acquire))
    {
        // Below 32 outputs the device's own channel memory is wrapped and filled directly.
        if (numOutputs < channelsReferredWithoutAllocating)
        {
            juce::AudioBuffer<float> buffer (outputs, numOutputs, numSamples);
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
        }
        else
        {
            renderWide (*source, outputs, numOutputs, numSamples);
        }
    }

    if (isFirst)
        firstCallbackStage.store (2);
}

void SongAudioPlayer::renderWide (juce::AudioSource& source, float* const* outputs, int numOutputs, int numSamples)
{
    // Referring to this many channels would allocate a list of them: the block prepared at the
    // device's start is filled a piece at a time and copied out instead.
    if (numOutputs > wideChannels || wideSamples == 0)
    {
        // A device wider than the block prepared at start, or one with none prepared, only has its
        // commands taken and stays silent, since the outputs were cleared above.
        processor->applyCommands();
        return;
    }

    // For example, 1024 samples with a 512-sample prepared block run two pieces of 512; setSize
    // with avoidReallocating stays within the memory made at the start.
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (numSamples - done, wideSamples);
        wideOutput.setSize (numOutputs, n, false, false, true);
        wideOutput.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&wideOutput, 0, n));
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::copy (outputs[ch] + done, wideOutput.getReadPointer (ch), n);
        done += n;
    }
}

void SongAudioPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    deviceRunning = true;
    deviceStarted = true;
    deviceSampleRate = device->getCurrentSampleRate();
    deviceBlockSize = device->getCurrentBufferSizeSamples();

    if (songSource != nullptr)
        songSource->prepareToPlay (deviceBlockSize, sourceSampleRate);

    auto* current = deviceManager->getCurrentAudioDevice();
    // The active outputs set the converter's channel count; a device reporting none is taken as
    // stereo.
    auto channels = current != nullptr ? current->getActiveOutputChannels().countNumberOfSetBits() : 0;
    if (channels == 0)
        channels = 2;
    juce::Logger::writeToLog (" Num out channels: " + juce::String (channels));

    // The processor feeds the device directly only when the rates match and the channel count
    // equals the last start's, so the first start, with lastOutputChannels 0, always builds a
    // converter.
    if (sourceSampleRate == deviceSampleRate && channels == lastOutputChannels)
    {
        head = processor.get();
    }
    else
    {
        // The device rate is cut to whole hertz, for example 44100 to 48000 for a 44100 Hz song on
        // a 48000 Hz device.
        auto converter = std::make_unique<SpeexResamplingSource> (processor.get(), false, channels, sourceSampleRate,
                                                                  (double) (int) deviceSampleRate);
        head = converter.get();
        resampler = std::move (converter);
    }

    lastOutputChannels = channels;

    // The prepared block covers the larger of the active and the named outputs; below 32 it stays
    // empty.
    const auto deviceOutputs = juce::jmax (channels, device->getOutputChannelNames().size());
    wideChannels = deviceOutputs >= channelsReferredWithoutAllocating ? deviceOutputs : 0;
    wideSamples = wideChannels > 0 ? juce::jmax (1, deviceBlockSize) : 0;
    wideOutput.setSize (wideChannels, wideSamples);

    head.load()->prepareToPlay (deviceBlockSize, deviceSampleRate);

    // exchange clears the request, so it is restored once, at this start only.
    if (resumePending.exchange (false))
    {
        // The transport is the message thread's; a device started from elsewhere hands it over.
        if (juce::MessageManager::existsAndIsCurrentThread())
            restorePlaybackAfterResume();
        else
            juce::MessageManager::callAsync ([player = juce::WeakReference<SongAudioPlayer> (this)]
            {
                // The weak reference drops the call when the player was destroyed before it ran.
                if (player != nullptr)
                    player->restorePlaybackAfterResume();
            });
    }
}

void SongAudioPlayer::audioDeviceStopped()
{
    deviceRunning = false;
    if (auto* source = head.load())
        source->releaseResources();
    engine->OnAudioDeviceStopped();
}

void SongAudioPlayer::audioDeviceError (const juce::String& message)
{
    juce::Logger::writeToLog ("Audio Device error: " + message);
    std::cerr << "Audio Device error=" << message << std::endl;
    // While ignoreDeviceErrors is set, errors are only logged and the device still counts as
    // running.
    if (ignoreDeviceErrors.load())
        return;

    deviceRunning = false;
    engine->OnAudioDeviceStopped();
}

//==============================================================================
void SongAudioPlayer::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double,
                                                   bool isStems, AudioFileLoader::CallbackStatus)
{
    // The same source again tells no one. A new source is only announced and songSource stays as
    // it is; none also drops the song and clears the meters.
    if (source == songSource)
        return;

    listeners.call ([&] (Listener& l) { l.primaryAudioSourceChanged (source, isStems); });

    if (source == nullptr)
    {
        songPresent = false;
        songSource.reset();
        processor->clearMeters();
    }
}

void SongAudioPlayer::playheadTimeChanged (double seconds)
{
    // Playhead moves that come from playback itself do not seek the source.
    if (! seekingInternally)
        seekSongSource (seconds);
}

void SongAudioPlayer::SetAudioSource (bool useStems)
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;

    auto* model = app->m_models.Get<AudioDataModel> ("Audio");

    std::shared_ptr<juce::PositionableAudioSource> chosen;
    if (useStems)
        chosen = model->stemsMixer;
    else
        chosen = model->primarySource;

    // Choosing the same source again changes nothing, except that NoSource is set again when both
    // are null.
    if (chosen == songSource)
    {
        if (chosen == nullptr)
            transportModel->SetPlayState (TransportModel::PlayState::NoSource);
        return;
    }

    usesStems = useStems;
    songSource = chosen;
    // Release pairs with the callback's acquire load, so a callback that sees true also sees the
    // source handed over before it.
    songPresent.store (chosen != nullptr, std::memory_order_release);

    if (chosen == nullptr)
    {
        transportModel->SetPlayState (TransportModel::PlayState::NoSource);
        return;
    }

    // Prepared with the last device start's block size (512 before any) and the song's rate.
    chosen->prepareToPlay (deviceBlockSize, sourceSampleRate);

    if (app->m_dspCommunicator != nullptr)
    {
        DspCommand::Ptr command = new DspCommand (DspCommand::setSource);
        command->audioSource = chosen;
        app->m_dspCommunicator->PostCommand (command);
    }

    // Only the whole-song source lifts NoSource to Stopped; choosing the stem mix leaves the play
    // state as it is.
    if (! useStems && transportModel->playState.get() == TransportModel::PlayState::NoSource)
        transportModel->SetPlayState (TransportModel::PlayState::Stopped);

    const auto t = transportModel->playheadTime.get();
    seekSongSource (t);
    transportModel->SetPlayheadTime (false, t);

    listeners.call ([&] (Listener& l) { l.playbackSourceChanged (chosen, useStems); });
}

//==============================================================================
void SongAudioPlayer::RememberPlaybackForResume (bool wasPlaying, double playheadTime)
{
    resumePlaying = wasPlaying;
    resumeTime = playheadTime;
}

void SongAudioPlayer::restorePlaybackAfterResume()
{
    // The engine hears of the restarted device only later; a transport that still believes there
    // is none would turn the play state below into "no device".
    if (auto* device = deviceManager->getCurrentAudioDevice())
        transportModel->OnAudioDeviceChanged (device);

    // seekingInternally keeps playheadTimeChanged from seeking; the source is seeked once below,
    // and only when there is one.
    seekingInternally = true;
    transportModel->SetPlayheadTime (false, resumeTime);
    seekingInternally = false;

    if (songSource == nullptr)
    {
        transportModel->SetPlayState (TransportModel::PlayState::NoSource);
        return;
    }

    seekSongSource (resumeTime);
    transportModel->SetPlayState (resumePlaying ? TransportModel::PlayState::Playing : TransportModel::PlayState::Stopped);
}

void SongAudioPlayer::seekSongSource (double seconds)
{
    // Rounds to the nearest sample: 1.5 s at 44100 Hz gives 66150.
    if (songSource != nullptr && sourceSampleRate > 0)
        songSource->setNextReadPosition ((juce::int64) (seconds * sourceSampleRate + 0.5));
}

void SongAudioPlayer::logFirstCallback()
{
    // Only one tick wins the exchange from 2 to 3, so the lines are written once per run; each
    // player's timer stops once the stage is 3.
    if (int stage = 2; firstCallbackStage.compare_exchange_strong (stage, 3))
    {
        juce::Logger::writeToLog ("audioDeviceIOCallback...");
        juce::Logger::writeToLog ("...audioDeviceIOCallback");
    }

    if (firstCallbackStage.load() == 3)
        firstCallbackLogger.stopTimer();
}
