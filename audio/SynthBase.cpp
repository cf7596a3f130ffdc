/*
 * Plays a juce Synthesiser from MIDI that is queued in a lock-free collector. postMidi, the input
 * device callback and the keyboard listener all enqueue. getNextAudioBlock drains the queue into
 * incoming and renders it. incoming is reserved up to the collector's capacity when it is built.
 */
#include "audio/SynthBase.h"

SynthBase::SynthBase()
{
    incoming.ensureSize (LockFreeMidiCollector::capacityBytes);
}

SynthBase::~SynthBase()
{
    // Unregisters from any keyboard state before this object goes away.
    setKeyboardState (nullptr);
}

void SynthBase::prepareToPlay (int, double sampleRate)
{
    midiCollector.reset();
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

void SynthBase::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    // The message thread holds the lock only while it replaces sounds; the notes wait until then.
    const juce::ScopedTryLock sl (synth.getLock());
    // The block stays cleared, and the queued messages are not removed, so they play in a later
    // block.
    if (! sl.isLocked())
        return;

    midiCollector.removeNextBlockOfMessages (incoming, info.numSamples);
    synth.renderNextBlock (*info.buffer, incoming, info.startSample, info.numSamples);

    // Both gains multiply: master 0.5 and piano 0.8 scale every sample by 0.4.
    const auto gain = masterGain.load() * pianoGain.load();
    for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        info.buffer->applyGain (c, info.startSample, info.numSamples, gain);
}

void SynthBase::postMidi (const juce::MidiMessage& message)
{
    // Notes go through the keyboard state, which lights its keys and hands them on (handleNoteOn).
    if (keyboardState != nullptr && (message.isNoteOn() || message.isNoteOff()))
        keyboardState->processNextMidiEvent (message);
    else
        midiCollector.addMessageToQueue (message);
}

void SynthBase::setKeyboardState (juce::MidiKeyboardState* state)
{
    // The old state stops calling handleNoteOn and handleNoteOff before the new one is attached.
    if (keyboardState != nullptr)
        keyboardState->removeListener (this);
    keyboardState = state;
    if (keyboardState != nullptr)
        keyboardState->addListener (this);
}

void SynthBase::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    postMidi (message);
}

void SynthBase::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    auto message = juce::MidiMessage::noteOn (midiChannel, midiNoteNumber, velocity);
    // Seconds of the high-resolution counter, the same time base postMidi expects.
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    midiCollector.addMessageToQueue (message);
}

void SynthBase::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    auto message = juce::MidiMessage::noteOff (midiChannel, midiNoteNumber, velocity);
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    midiCollector.addMessageToQueue (message);
}
