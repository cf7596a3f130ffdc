/*
 * Drives a sampled piano for the keyboard bar. Volume, pan and mute live in the keyboard tree, and
 * the bar's other options live in a settings tree that BindToSettings can replace; tree notices
 * refresh the cached values and the atomics that the audio callback reads. Showing the bar or
 * using an external controller loads a sound set into the synth, registers the audio callback with
 * the device manager and may connect MIDI input, and hiding or switching off undoes this. Chord
 * labels found at the playhead become note-on and note-off messages posted to the synth. SetSynth
 * works only while inactive, and after Shutdown the model no longer reaches the device manager.
 */
#include "document/PianoBarDataModel.h"

#include "audio/BvntSamplerSound.h"
#include "models/ChordVoicing.h"
#include "models/Identifiers.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

// Built anew on each call. loadSoundSet keys each decoded sound by its data pointer in the
// registry, so an entry already there is not decoded again.
std::vector<PianoBarDataModel::SampleEntry> PianoBarDataModel::getPianoSoundSet()
{
    return {
        { "F#5", BinaryData::piano_Fs5_ogg, BinaryData::piano_Fs5_oggSize, 78, 67, 121, 0.0f, 0.08f },
        { "F#4", BinaryData::piano_Fs4_ogg, BinaryData::piano_Fs4_oggSize, 66, 55, 66, 0.0f, 0.08f },
        { "F#3", BinaryData::piano_Fs3_ogg, BinaryData::piano_Fs3_oggSize, 54, 43, 54, 0.0f, 0.08f },
        { "F#2", BinaryData::piano_Fs2_ogg, BinaryData::piano_Fs2_oggSize, 42, 21, 42, 0.0f, 0.08f },
    };
}

// Volume, pan and mute are bound here once. The settings are bound through bindSettings so that
// BindToSettings can point them at another tree.
PianoBarDataModel::PianoBarDataModel()
    : settingsTree (IDs::PianoBar),
      keyboardTree (IDs::Keyboard)
{
    m_volume.referTo (keyboardTree, IDs::PB_Volume, nullptr, 1.0f);
    m_pan.referTo (keyboardTree, IDs::PB_Pan, nullptr, 0.0f);
    m_mute.referTo (keyboardTree, IDs::PB_Mute, nullptr, false);
    bindSettings();

    settingsTree.addListener (this);
    keyboardTree.addListener (this);
}

PianoBarDataModel::~PianoBarDataModel()
{
    // The audio callback is removed first, so the device stops calling into the model before
    // anything else is torn down.
    detachCallback();
    if (transport != nullptr)
        transport->removeListener (this);
    if (pitch != nullptr)
        pitch->removeListener (this);
    if (dsp != nullptr)
        dsp->removeListener (this);
    keyboardTree.removeListener (this);
    settingsTree.removeListener (this);
    audioSynth = nullptr;
}

// referTo rebinds each cached value to the current settingsTree; a property the tree lacks reads
// as the default given here.
void PianoBarDataModel::bindSettings()
{
    m_shown.referTo (settingsTree, IDs::PB_Shown, nullptr, false);
    m_useExtController.referTo (settingsTree, IDs::PB_UseExtController, nullptr, true);
    m_tone.referTo (settingsTree, IDs::PB_Tone, nullptr, 1.0f);
    m_soundSet.referTo (settingsTree, IDs::PB_SoundSet, nullptr, "Piano");
    m_midiDeviceName.referTo (settingsTree, IDs::midiConnDeviceName, nullptr, {});
    m_midiDeviceIdentifier.referTo (settingsTree, IDs::midiConnDeviceIdentifier, nullptr, {});
}

//==============================================================================
void PianoBarDataModel::BindToSettings (juce::ValueTree pianoBarSettingsTree)
{
    // The listener leaves the old tree before the handle is replaced. No notices are sent for the
    // new tree's values; the cached values simply read them after bindSettings.
    settingsTree.removeListener (this);
    settingsTree = pianoBarSettingsTree;
    settingsTree.addListener (this);
    bindSettings();
}

void PianoBarDataModel::SetModels (TransportModel* transportModel, DspDataModel* dspModel, PitchDataModel* pitchModel)
{
    // Detaches from each old model before storing the new ones, so calling this again, or with
    // nulls, leaves no stale registrations.
    if (transport != nullptr)
        transport->removeListener (this);
    if (dsp != nullptr)
        dsp->removeListener (this);
    if (pitch != nullptr)
        pitch->removeListener (this);

    transport = transportModel;
    dsp = dspModel;
    pitch = pitchModel;

    if (transport != nullptr)
        transport->addListener (this);
    if (dsp != nullptr)
        dsp->addListener (this);
    if (pitch != nullptr)
        pitch->addListener (this);
    // Picks up the label set of the new pitch model, or null without one.
    pitchLabelSchemeChanged();
}

void PianoBarDataModel::SetSynth (std::unique_ptr<QvSynth> newSynth)
{
    // Swapping the synth while active is refused: debug builds stop on the assertion, and release
    // builds return with nothing changed.
    jassert (! active);
    if (active)
        return;

    // The atomic is cleared before the move below releases the old synth, so the audio callback
    // cannot keep using it; the old synth's link to the keyboard state is cut too.
    audioSynth = nullptr;
    if (synth != nullptr)
        synth->setKeyboardState (nullptr);

    synth = std::move (newSynth);
    if (synth == nullptr)
        return;

    synth->setKeyboardState (&keyboardState);
    // The new synth starts with the model's current gains and only then is published to the audio
    // callback.
    synth->pianoGain = m_volume.get();
    if (dsp != nullptr)
        synth->masterGain = dsp->masterVolume.get();
    audioSynth = synth.get();
}

// The DSP listener goes first, then deactivate, which still needs the device manager and synth. A
// MIDI connection that outlived deactivate is closed next, and the device manager is forgotten
// last.
void PianoBarDataModel::Shutdown()
{
    if (dsp != nullptr)
        dsp->removeListener (this);
    dsp = nullptr;
    deactivate();
    if (midiConnected)
        connectMidiInput (false);
    detachCallback();
    if (transport != nullptr)
        transport->removeListener (this);
    transport = nullptr;
    if (pitch != nullptr)
        pitch->removeListener (this);
    pitch = nullptr;

    // The device manager may go before the model; nothing may reach it afterwards.
    deviceManager = nullptr;
}

//==============================================================================
void PianoBarDataModel::setShown (bool shown)
{
    // Setting the value already held does nothing, not even a listener notice.
    if (shown == m_shown.get())
        return;

    // The tree notice that follows finds the value already stored and returns.
    m_shown = shown;

    // Showing activates the sound unless it is already active. Hiding switches it off only when no
    // external controller is in use and both the synth and the device manager are present.
    if (shown)
    {
        if (! active)
            loadSoundSet();
    }
    else if (active && ! m_useExtController.get() && synth != nullptr && deviceManager != nullptr)
    {
        // With an external keyboard in use the sound stays on while the bar is hidden.
        clearKeyboard();
        // Notes are cut without a tail while hiding.
        silence (false);
        connectMidiInput (false);
        detachCallback();
        active = false;
    }

    m_listeners.call ([shown] (Listener& l) { l.pianoBarShownChanged (shown); });
}

void PianoBarDataModel::connectMidiInput (bool connect)
{
    // Without a device manager or a synth nothing happens, and midiConnected keeps its value.
    if (deviceManager == nullptr || synth == nullptr)
        return;

    const auto identifier = m_midiDeviceIdentifier.get();
    auto& input = synth->getMidiInputCallback();

    if (connect)
    {
        // An empty identifier feeds the sampler from every enabled input.
        if (identifier.isNotEmpty())
            deviceManager->setMidiInputDeviceEnabled (identifier, true);
        // Removing before adding keeps a repeated connect from registering the sampler's input
        // twice.
        deviceManager->removeMidiInputDeviceCallback (identifier, &input);
        deviceManager->addMidiInputDeviceCallback (identifier, &input);
        midiConnected = true;
        return;
    }

    // Disconnecting while active clears the keys and lets sounding notes tail off instead of
    // cutting them.
    if (active)
    {
        clearKeyboard();
        silence (true);
    }
    deviceManager->removeMidiInputDeviceCallback (identifier, &input);
    midiConnected = false;
}

void PianoBarDataModel::deactivate()
{
    // Nothing happens unless a synth, an active sound and a device manager are all present.
    if (synth == nullptr || ! active || deviceManager == nullptr)
        return;

    clearKeyboard();
    silence (false);
    connectMidiInput (false);
    detachCallback();
    active = false;
}

void PianoBarDataModel::clearKeyboard()
{
    // Channel 0 turns notes off on every channel, before the state is reset.
    keyboardState.allNotesOff (0);
    keyboardState.reset();
}

void PianoBarDataModel::silence (bool allowTailOff)
{
    if (synth != nullptr)
        synth->getSynth().allNotesOff (0, allowTailOff);
}

void PianoBarDataModel::detachCallback()
{
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (&callback);
}

//==============================================================================
void PianoBarDataModel::loadSoundSet()
{
    loadSoundSet (pianoSoundSetName, getPianoSoundSet());
}

void PianoBarDataModel::loadSoundSet (const juce::String& setName, const std::vector<SampleEntry>& entries)
{
    // Loads only into an inactive synth with an open audio device; otherwise the call returns and
    // active stays as it was.
    if (synth == nullptr || active || deviceManager == nullptr || deviceManager->getCurrentAudioDevice() == nullptr)
        return;

    // Samples are reloaded only when the set name changes; loading the same set again just
    // re-registers the callback and the MIDI input.
    if (synth->soundSetName != setName)
    {
        synth->soundSetName = setName;

        // The synthesiser's lock is held while its sounds change; the audio thread meanwhile gives
        // silent blocks rather than wait.
        auto& sampler = synth->getSynth();
        sampler.clearSounds();

        auto& registry = sampleSoundRegistry();
        for (auto& entry : entries)
        {
            // The key comes from the resource's address, so the same embedded sample always maps
            // to the same registry entry.
            const auto key = "bin_" + juce::String ((juce::pointer_sized_int) entry.data);
            auto found = registry.find (key);
            BvntSamplerSound::Ptr sound = found != registry.end() ? found->second : nullptr;

            // Decoding happens only when the registry has no entry, and only with a format
            // manager; a decoded sound is stored for later loads.
            if (sound == nullptr && synth->formatManager != nullptr)
            {
                sound = readSample (entry, *synth->formatManager);
                if (sound != nullptr)
                    registry[key] = sound;
            }

            // A sample that cannot be loaded is logged and skipped, and the set still becomes
            // active with the rest.
            if (sound == nullptr)
            {
                juce::Logger::writeToLog ("ERROR: Failed to load audio sample: bin_resource");
                continue;
            }

            sampler.addSound (sound.get());
        }
    }

    // The callback is registered and MIDI connected only after the sounds are in place, and active
    // is set last.
    deviceManager->addAudioCallback (&callback);
    if (m_useExtController.get())
        connectMidiInput (true);
    active = true;
}

BvntSamplerSound::Ptr PianoBarDataModel::readSample (const SampleEntry& entry, juce::AudioFormatManager& formats)
{
    // Missing or empty data gives no sound.
    if (entry.data == nullptr || entry.size <= 0)
        return nullptr;

    // Each format gets the data from its start.
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Stops at the first format that makes a reader. createReaderFor is told to delete the stream
    // when it fails, so each attempt gets a fresh one.
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        reader.reset (formats.getKnownFormat (i)->createReaderFor (
            new juce::MemoryInputStream (entry.data, (size_t) entry.size, false), true));

    // A recording without a rate or without samples cannot be played: it counts as unreadable.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0 || reader->numChannels <= 0)
        return nullptr;

    // The note set spans lowest..highest after both are held within 0..127; e.g. 40 and 45 give
    // the six notes 40 to 45, and a highest below the lowest leaves the set empty.
    juce::BigInteger notes;
    const auto lowest = juce::jlimit (0, 127, entry.lowestNote), highest = juce::jlimit (0, 127, entry.highestNote);
    if (highest >= lowest)
        notes.setRange (lowest, highest - lowest + 1, true);

    BvntSamplerSound::Ptr sound = new BvntSamplerSound (entry.name, reader->sampleRate, notes, entry.rootNote);
    // The entry's own attack and release replace these envelope values once the data is set.
    sound->params = { 0.0f, 0.0f, 1.0f, 0.1f };

    // The length is the sample's own, cut at maxSampleSeconds × the sample rate.
    const auto length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (maxSampleSeconds * reader->sampleRate));
    // At most two channels, so a mono file gives a one-channel buffer. The buffer holds four
    // samples beyond the length, and the reader fills samples past the file's end with zeros.
    auto data = std::make_shared<juce::AudioBuffer<float>> ((int) juce::jmin (2u, reader->numChannels), length + 4);
    reader->read (data.get(), 0, length + 4, 0, true, data->getNumChannels() > 1);
    // setData gets the length without the padding.
    sound->setData (std::move (data), length);
    sound->params.attack = entry.attack;
    sound->params.release = entry.release;
    return sound;
}

//==============================================================================
double PianoBarDataModel::now()
{
    // Seconds on the high-resolution millisecond counter, used as the time stamp of posted MIDI
    // messages.
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void PianoBarDataModel::queue (const juce::MidiMessage& message)
{
    if (synth != nullptr)
        synth->postMidi (message);
}

void PianoBarDataModel::parseChordSymbol (const juce::String& label, int transposition, bool onlyWhenActive)
{
    // With onlyWhenActive the call does nothing while the sound is off; without a synth it never
    // does anything.
    if ((onlyWhenActive && ! active) || synth == nullptr)
        return;

    // The previous chord is released with the transposition it was started with.
    for (auto note : heldNotes)
    {
        // Notes are masked into 0..127, so a held note of 60 with a transposition of 70 gives 130
        // & 0x7F = 2.
        auto off = juce::MidiMessage::noteOff (1, (note + chordTransposition) & 0x7F, (juce::uint8) 0);
        off.setTimeStamp (now());
        queue (off);
    }
    heldNotes.clear();
    chordTransposition = transposition;

    // The new chord's notes are stored untransposed. The transposition is added as each note is
    // sent and kept for the matching note-offs.
    heldNotes = ChordVoicing::notesForLabel (label.toStdString());

    const auto time = now();
    for (size_t i = 0; i < heldNotes.size(); ++i)
    {
        // All notes share one time stamp, and the first note of the voicing gets a lower velocity
        // than the rest.
        auto on = juce::MidiMessage::noteOn (1, (heldNotes[i] + transposition) & 0x7F, (juce::uint8) (i == 0 ? 81 : 102));
        on.setTimeStamp (time);
        queue (on);
    }
}

void PianoBarDataModel::showChordAt (double time)
{
    if (chordLane == nullptr)
        return;

    const auto& lane = *chordLane;
    const auto count = lane.getNumChordMarkers();
    const auto t = (float) time;

    // Moving forward the scan starts at the chord last played, so it touches only the next few markers.
    auto start = juce::isPositiveAndBelow (chordMarkerIndex, count) && t >= lane.getChordMarkerStart (chordMarkerIndex)
                     ? chordMarkerIndex
                     : 0;

    // Start is either a valid index or 0, so this happens only on a lane with no markers.
    if (start >= count)
    {
        chordMarkerIndex = -1;
        return;
    }

    const auto contiguous = lane.isContiguous();
    auto best = -1;
    auto bestStart = std::numeric_limits<float>::lowest();
    // -2 means not decided yet; -1 means no marker starts at or before the time.
    auto result = -2;

    // A start within 0.00001 of the time wins at once. On a contiguous lane the first marker past
    // the time ends the scan and the one before it wins: markers at 0, 4 and 8 with a time of 5
    // give index 1. Otherwise every marker is checked, and the latest start at or before the time
    // wins.
    for (auto i = start; i < count && result == -2; ++i)
    {
        const auto h = lane.getChordMarkerStart (i);
        if (std::abs (h - t) < 1.0e-5f)
            result = i;
        else if (contiguous)
        {
            if (h > t)
                result = i - 1;
            else
                best = i;
        }
        else if (h > bestStart && h <= t)
        {
            best = i;
            bestStart = h;
        }
    }
    if (result == -2)
        result = best;

    // An unchanged index sends nothing, so a chord is not retriggered on every playhead update.
    if (result == chordMarkerIndex)
        return;

    chordMarkerIndex = result;
    if (result >= 0)
        parseChordSymbol (lane.getChordMarkerLabel (result), lane.getTransposition(), false);
}

//==============================================================================
void PianoBarDataModel::pitchViewerReset()
{
    clearKeyboard();
    highlightGroups.clear();
    noteColours.fill (0);
}

void PianoBarDataModel::pitchLabelSchemeChanged()
{
    labelScheme = pitch != nullptr ? pitch->m_labelSet : nullptr;
}

void PianoBarDataModel::pitchGroupChanged (const juce::String& groupName, int kind, bool added)
{
    if (kind != 2)
        return;

    if (added)
    {
        // A group already known keeps its notes.
        highlightGroups.try_emplace (groupName);
        return;
    }

    // Removing a group clears the colours of those of its notes that fall inside the colour array,
    // then forgets the group.
    if (const auto found = highlightGroups.find (groupName); found != highlightGroups.end())
    {
        for (auto note : found->second)
            if (juce::isPositiveAndBelow (note, (int) noteColours.size()))
                noteColours[(size_t) note] = 0;
        highlightGroups.erase (found);
    }
}

//==============================================================================
void PianoBarDataModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::PB_Shown)
    {
        setShown (settingsTree[IDs::PB_Shown]);
    }
    else if (property == IDs::PB_Volume)
    {
        // The cached value is refreshed by hand because its own tree listener may run after this
        // one; the same holds for each branch below.
        m_volume.forceUpdateOfCachedValue();
        if (synth != nullptr)
            synth->pianoGain = m_volume.get();
        m_listeners.call ([this] (Listener& l) { l.pianoBarVolumeChanged (m_volume.get()); });
    }
    else if (property == IDs::PB_Pan)
    {
        m_pan.forceUpdateOfCachedValue();

        // Song files may hold any value: beyond ±1 the gains would turn negative and invert the sound.
        auto pan = m_pan.get();
        pan = std::isfinite (pan) ? juce::jlimit (-1.0f, 1.0f, pan) : 0.0f;
        // Equal-power pan: angle = (pan + 1) × π/4. Pan -1 gives gains 1 and 0, pan 0 gives about
        // 0.707 on both sides, and pan 1 gives 0 and 1.
        const auto angle = (pan + 1.0f) * 0.7853982f;
        leftGain = std::cos (angle);
        rightGain = std::sin (angle);
        m_listeners.call ([this] (Listener& l) { l.pianoBarPanChanged (m_pan.get()); });
    }
    else if (property == IDs::PB_Mute)
    {
        m_mute.forceUpdateOfCachedValue();
        // Copied to the atomic that the audio callback reads.
        muted = m_mute.get();
        m_listeners.call ([this] (Listener& l) { l.pianoBarMuteChanged (m_mute.get()); });
    }
    else if (property == IDs::PB_UseExtController)
    {
        m_useExtController.forceUpdateOfCachedValue();
        // Turning the external controller on connects MIDI at once when active, or activates the
        // sound first. Turning it off disconnects and, with the bar hidden, switches the sound
        // off.
        if (m_useExtController.get())
        {
            if (active)
                connectMidiInput (true);
            else
                loadSoundSet(); // connects the input at its end
        }
        else
        {
            connectMidiInput (false);
            if (! m_shown.get() && active)
                deactivate();
        }
    }
    else if (property == IDs::PB_Tone)
        m_tone.forceUpdateOfCachedValue();
    else if (property == IDs::PB_SoundSet)
        m_soundSet.forceUpdateOfCachedValue();
    else if (property == IDs::midiConnDeviceName)
        m_midiDeviceName.forceUpdateOfCachedValue();
    else if (property == IDs::midiConnDeviceIdentifier)
        m_midiDeviceIdentifier.forceUpdateOfCachedValue();
}

void PianoBarDataModel::playheadTimeChanged (double time)
{
    // Chords follow the playhead only when the application's AutoPlayChords setting is on and the
    // transport is playing.
    if ((bool) m_appSettings.getProperty (IDs::AutoPlayChords, false) && transport != nullptr
        && transport->playState.get() == TransportModel::PlayState::Playing)
        showChordAt (time);
}

void PianoBarDataModel::playStateChanged (TransportModel::PlayState state)
{
    // Any state other than playing releases the held chord, but only while the sound is active.
    if (state != TransportModel::PlayState::Playing)
        parseChordSymbol ({}, chordTransposition, true);
}

void PianoBarDataModel::dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == IDs::masterVolume)
    {
        // The master volume is taken straight from the DSP tree.
        if (synth != nullptr)
            synth->masterGain = (float) tree[property];
    }
    else if (property == IDs::tuning_semitones || property == IDs::tuning_octaves)
    {
        // No note may keep sounding at the old transposition.
        parseChordSymbol ({}, chordTransposition, true);
    }
}

//==============================================================================
void PianoBarDataModel::Callback::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                                    int numOutputs, int numSamples,
                                                                    const juce::AudioIODeviceCallbackContext&)
{
    // Runs on the audio thread and reads only the model's atomics.
    if (outputs == nullptr || numSamples <= 0)
        return;

    // A view of the device's channels up to the first missing one; the buffer keeps up to 31
    // channel pointers without allocating.
    int usable = 0;
    // For outputs [a, b, null, d] the view holds a and b; d is cleared in the loop below.
    while (usable < juce::jmin (numOutputs, 31) && outputs[usable] != nullptr)
        ++usable;

    // Every channel is written, also those the sampler does not reach: the device manager hands a
    // callback other than its first a scratch block of its own, never cleared, and adds all of it
    // to the output.
    for (int c = usable; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    if (auto* sampler = model.audioSynth.load(); sampler != nullptr && usable > 0)
    {
        // The view refers to the device's own channel memory, so the sampler renders into the
        // output in place.
        juce::AudioBuffer<float> view (outputs, usable, numSamples);
        sampler->getNextAudioBlock (juce::AudioSourceChannelInfo (view));
    }
    else
    {
        // Without a sampler the usable channels are silenced.
        for (int c = 0; c < usable; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }

    // Muting clears the output after rendering, so the sampler's voices keep advancing while
    // nothing is heard.
    if (model.muted.load())
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
        return;
    }

    // Pan gains scale only the first two channels; any further channel keeps the sampler's level.
    if (numOutputs >= 1 && outputs[0] != nullptr)
        juce::FloatVectorOperations::multiply (outputs[0], model.leftGain.load(), numSamples);
    if (numOutputs >= 2 && outputs[1] != nullptr)
        juce::FloatVectorOperations::multiply (outputs[1], model.rightGain.load(), numSamples);
}

void PianoBarDataModel::Callback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The sampler is prepared with the device's block size and rate each time the device starts.
    if (auto* sampler = model.audioSynth.load(); sampler != nullptr && device != nullptr)
        sampler->prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}
