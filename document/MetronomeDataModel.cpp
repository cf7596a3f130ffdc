/*
 * Holds the metronome's song values in its own "Metronome" tree and its user settings in the app
 * settings tree, and keeps both in step with the transport. Cached values bound to the tree carry
 * on/off, auto-on-play, volume, pan and tempo; the count-in, clicks per beat and click sounds are
 * plain fields read once by LoadSettings and written back through writeSetting. After SetModels,
 * playhead moves refresh the tempo from the beats model and play-state changes switch the clicks
 * on or off. Setters tell listeners directly, and tree changes reach them through
 * valueTreePropertyChanged.
 */
#include "document/MetronomeDataModel.h"

#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"

// The four zero slots let setBeatSound accept slots 0..3 even before LoadSettings has run.
MetronomeDataModel::MetronomeDataModel()
    : m_tree (IDs::Metronome),
      m_beatSounds ((size_t) numBeatSlots, 0)
{
    // Each default applies while the tree lacks that property, and the null undo manager keeps
    // these writes out of any undo history.
    m_enabled.referTo (m_tree, IDs::MetronomeEnabled, nullptr, false);
    m_autoOnPlay.referTo (m_tree, IDs::MetronomeAutoOnPlay, nullptr, false);
    m_volume.referTo (m_tree, IDs::MetronomeVolume, nullptr, 1.0f);
    m_pan.referTo (m_tree, IDs::MetronomePan, nullptr, 1.0);
    m_bpm.referTo (m_tree, IDs::MetronomeBPM, nullptr, 110.0f);
    m_tree.addListener (this);
}

MetronomeDataModel::~MetronomeDataModel()
{
    // SetModels registered this model with the transport, so it must leave that list before it is
    // destroyed.
    if (m_transport != nullptr)
        m_transport->removeListener (this);
    m_tree.removeListener (this);
    m_listeners.clear();
}

//==============================================================================
void MetronomeDataModel::LoadSettings (juce::ValueTree appSettingsTree)
{
    // The tree is kept so that writeSetting can store later changes there.
    m_settings = appSettingsTree;
    m_countInEnabled = m_settings.getProperty (IDs::CountIn, false);
    m_countInBars = m_settings.getProperty (IDs::CountInNumBars, 1);
    // A stored 12 becomes 8, and 0 or a negative number becomes 1.
    m_subdivisions = juce::jlimit (1, maxSubdivisions, (int) m_settings.getProperty (IDs::MetroSubdivisions, 1));
    // The default text gives the slots 0, 1, 2 and 5.
    m_beatSounds = parseBeatSounds (m_settings.getProperty (IDs::MetroSnds, "0,1,2,5").toString());
}

void MetronomeDataModel::SetModels (TransportModel* transportModel, BeatsDataModel* beatsModel,
                                    TimeSignatureDataModel* timeSigModel)
{
    // Leaving the old transport first means a second call never leaves the model hearing two
    // transports.
    if (m_transport != nullptr)
        m_transport->removeListener (this);

    m_beats = beatsModel;
    m_timeSignatures = timeSigModel;
    m_transport = transportModel;

    if (m_transport != nullptr)
    {
        m_transport->addListener (this);
        // setEnabled reads this stored state, so it must be right before the first
        // playStateChanged arrives.
        m_lastPlayState = static_cast<int> (m_transport->playState.get());
    }
}

// {0,1,2,5} gives "0,1,2,5,"; parseBeatSounds reads that back unchanged because it stops after
// four slots.
juce::String MetronomeDataModel::formatBeatSounds (const std::vector<int>& sounds)
{
    juce::String text;
    for (auto sound : sounds)
        text << sound << ",";
    return text;
}

std::vector<int> MetronomeDataModel::parseBeatSounds (const juce::String& text)
{
    // Slots that a short text never reaches keep 0.
    std::vector<int> sounds ((size_t) numBeatSlots, 0);

    size_t slot = 0;
    // Tokens end at a comma or a line break, and values after the fourth are ignored.
    for (auto token = text.getCharPointer(); slot < sounds.size(); ++slot)
    {
        auto end = token;
        while (! end.isEmpty() && *end != ',' && *end != '\n' && *end != '\r')
            ++end;

        // Anything but a decimal integer counts as 0; long numbers saturate rather than overflow.
        const auto value = juce::String (token, end).trim();
        // " 7 " gives 7, "-3" gives 0, "25" gives 20, "1234567" gives 20 without being converted,
        // and "abc" or "" leaves the slot at 0.
        const auto negative = value.startsWithChar ('-');
        const auto digits = negative ? value.substring (1) : value;
        if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
            sounds[slot] = negative ? 0 : (digits.length() > 6 ? maxSoundNumber : juce::jmin (maxSoundNumber, digits.getIntValue()));

        // At the end of the text the remaining slots keep 0.
        if (end.isEmpty())
            break;
        // Skips the separator.
        token = end + 1;
    }

    return sounds;
}

//==============================================================================
void MetronomeDataModel::setEnabled (bool enabled)
{
    // A repeated value also skips the announcement and the time-signature refresh.
    if (enabled == m_enabled.get())
        return;

    // Writing the cached value changes the tree, but valueTreePropertyChanged only re-reads this
    // property, so the call below is the only announcement.
    m_enabled = enabled;
    m_listeners.call ([&] (Listener& l) { l.metronomeEnabledChanged (m_enabled.get()); });

    // Uses the stored state, not the transport. When playback starts, this still reads the old
    // state, so it announces free running, and playStateChanged then announces running with
    // freeRunning false.
    const auto playing = m_lastPlayState == static_cast<int> (TransportModel::PlayState::Playing);
    if (! playing)
    {
        // Free-running clicks take the bar of the signature at the playhead.
        TimeSignature signature;
        // Without a time-signature model the default TimeSignature stays; without a transport the
        // signature at time 0 is taken.
        if (m_timeSignatures != nullptr)
            signature = m_timeSignatures->GetTimeSignatureAt (m_transport != nullptr ? m_transport->playheadTime.get() : 0.0);
        // The denominator is stored first so the announcement from setTimeSigTop carries the new
        // beat unit.
        m_timeSigBottom = signature.denominator;
        setTimeSigTop (signature.numerator);
    }

    m_listeners.call ([&] (Listener& l) { l.metronomeRunningChanged (enabled, ! playing); });
}

void MetronomeDataModel::setAutoOnPlay (bool on)
{
    m_autoOnPlay = on;
    // Takes effect at once only while playing; otherwise it waits for the next switch to Playing.
    if (m_transport != nullptr && m_transport->playState.get() == TransportModel::PlayState::Playing)
        setEnabled (on);
}

void MetronomeDataModel::setTimeSigTop (int beatsPerBar)
{
    if (beatsPerBar == m_timeSigTop)
        return;

    m_timeSigTop = beatsPerBar;
    m_listeners.call ([&] (Listener& l) { l.metronomeTimeSignatureChanged (m_timeSigTop, m_timeSigBottom); });
}

void MetronomeDataModel::setBeatSound (int slot, int sound)
{
    // Slots out of range change nothing and write no setting.
    if (! juce::isPositiveAndBelow (slot, (int) m_beatSounds.size()))
        return;

    m_beatSounds[(size_t) slot] = sound;
    // The whole list is rewritten as text on each change.
    writeSetting (IDs::MetroSnds, formatBeatSounds (m_beatSounds));
    m_listeners.call ([&] (Listener& l) { l.beatSoundChanged (slot, sound); });
}

void MetronomeDataModel::setCountInEnabled (bool enabled)
{
    m_countInEnabled = enabled;
    writeSetting (IDs::CountIn, enabled);
    m_listeners.call ([&] (Listener& l) { l.countInEnabledChanged (enabled); });
}

void MetronomeDataModel::setCountInBars (int bars)
{
    // Stored and saved, with no listener call.
    m_countInBars = bars;
    writeSetting (IDs::CountInNumBars, bars);
}

void MetronomeDataModel::setSubdivisions (int clicksPerBeat)
{
    m_subdivisions = clicksPerBeat;
    m_listeners.call ([&] (Listener& l) { l.subdivisionsChanged (clicksPerBeat); });
    writeSetting (IDs::MetroSubdivisions, clicksPerBeat);
}

void MetronomeDataModel::setShowBpm (bool show)
{
    m_showBpm = show;
    m_listeners.call ([&] (Listener& l) { l.showBpmChanged (show); });
}

void MetronomeDataModel::setSpeed (float factor)
{
    m_speed = factor;
    m_listeners.call ([&] (Listener& l) { l.metronomeTempoChanged (m_bpm.get(), m_speed); });
}

void MetronomeDataModel::writeSetting (const juce::Identifier& key, const juce::var& value)
{
    // Before LoadSettings the settings tree is invalid, so setters change only the fields.
    if (m_settings.isValid())
        m_settings.setProperty (key, value, nullptr);
}

//==============================================================================
void MetronomeDataModel::updateTempoFromPlayhead (double time)
{
    if (m_beats == nullptr)
        return;

    // Only the bpm result is kept; writing m_bpm sets "MetronomeBPM", and valueTreePropertyChanged
    // announces it.
    int bar = 0, beat = 1;
    float bpm = 0.0f;
    m_beats->GetBarBeatAt (bar, beat, bpm, time);
    m_bpm = bpm;
}

void MetronomeDataModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::MetronomeBPM)
    {
        // Forcing the update makes the announced tempo the value just written, whatever order the
        // tree calls its listeners in.
        m_bpm.forceUpdateOfCachedValue();
        m_listeners.call ([this] (Listener& l) { l.metronomeTempoChanged (m_bpm.get(), m_speed); });
        return;
    }

    // "MetronomeEnabled" is announced by setEnabled only: a song's value written into the tree
    // must not start the clicks by itself.
    if (property == IDs::MetronomeEnabled)
    {
        m_enabled.forceUpdateOfCachedValue();
        return;
    }

    // The || chain stops at the first call that returns true.
    m_listeners.announceChange (property, IDs::MetronomeAutoOnPlay, m_autoOnPlay, &Listener::metronomeAutoOnPlayChanged)
        || m_listeners.announceChange (property, IDs::MetronomeVolume, m_volume, &Listener::metronomeVolumeChanged)
        || m_listeners.announceChange (property, IDs::MetronomePan, m_pan, &Listener::metronomePanChanged);
}

void MetronomeDataModel::playheadTimeChanged (double time)
{
    updateTempoFromPlayhead (time);
}

void MetronomeDataModel::playStateChanged (TransportModel::PlayState state)
{
    if (state == TransportModel::PlayState::Playing)
    {
        // The tempo is refreshed at the start so the first clicks use the local tempo before the
        // playhead moves.
        updateTempoFromPlayhead (m_transport != nullptr ? m_transport->playheadTime.get() : 0.0);
        if (m_autoOnPlay.get())
            setEnabled (true);
        // Announced even when the clicks were already on, since setEnabled stays silent for a
        // repeated value.
        if (m_enabled.get())
            m_listeners.call ([] (Listener& l) { l.metronomeRunningChanged (true, false); });
    }
    else if (state == TransportModel::PlayState::Stopped)
    {
        // Stopping always switches off, and "not running" is announced even when the clicks were
        // already off.
        setEnabled (false);
        m_listeners.call ([] (Listener& l) { l.metronomeRunningChanged (false, false); });
    }

    // Last, so that setEnabled above still sees the previous state.
    m_lastPlayState = static_cast<int> (state);
}
