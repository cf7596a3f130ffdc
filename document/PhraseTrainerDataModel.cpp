#include "document/PhraseTrainerDataModel.h"

#include "models/Identifiers.h"

#include <algorithm>
#include <cmath>

PhraseTrainerDataModel::PhraseTrainerDataModel()
    : m_tree (IDs::Trainers)
{
    m_startBpm.referTo (m_tree, IDs::PhraseStartBpm, nullptr, 0.0f);
    m_endBpm.referTo (m_tree, IDs::PhraseEndBpm, nullptr, 0.0f);
    m_numRepeats.referTo (m_tree, IDs::PhraseNumRepeats, nullptr, 0.0f);
    m_incBpm.referTo (m_tree, IDs::PhraseIncBpm, nullptr, 0.0f);
    m_preTempo.referTo (m_tree, IDs::PhrasePreTempo, nullptr, 1.0f);
    m_enabled.referTo (m_tree, IDs::PhraseTrainerEnabled, nullptr, false);
    m_tree.addListener (this);
}

PhraseTrainerDataModel::~PhraseTrainerDataModel()
{
    m_tree.removeListener (this);
    if (beats != nullptr)
        beats->removeListener (this);
    m_listeners.clear();
}

void PhraseTrainerDataModel::SetModels (TransportModel* transportModel, DspDataModel* dspModel, BeatsDataModel* beatsModel)
{
    if (beats != nullptr)
        beats->removeListener (this);

    transport = transportModel;
    dsp = dspModel;
    beats = beatsModel;

    if (beats != nullptr)
    {
        beats->addListener (this);
        songTempo = beats->GetAvgBpm();
    }
}

//==============================================================================
float PhraseTrainerDataModel::clampTempo (float tempo) const
{
    if (! (tempo >= 1.0f))
        return 1.0f;

    const auto limit = (float) (2.0 * songTempo);
    return tempo > limit ? limit : tempo;
}

void PhraseTrainerDataModel::setTempoRange (float start, float end)
{
    start = clampTempo (start);
    end = clampTempo (end);
    // Given the wrong way round, the two swap places.
    m_startBpm = juce::jmin (start, end);
    m_endBpm = juce::jmax (start, end);
}

void PhraseTrainerDataModel::setStartTempo (float tempo)
{
    m_startBpm = juce::jmin (clampTempo (tempo), m_endBpm.get());
}

void PhraseTrainerDataModel::setEndTempo (float tempo)
{
    m_endBpm = juce::jmax (clampTempo (tempo), m_startBpm.get());
}

void PhraseTrainerDataModel::setTempoIncrement (float increment)
{
    // A step of 0 or less would never reach the end tempo, so the run would never finish.
    m_incBpm = increment >= minIncrement ? std::min (increment, maxIncrement) : minIncrement;
}

void PhraseTrainerDataModel::setNumRepeats (int repeats)
{
    m_numRepeats = (float) repeats;
}

void PhraseTrainerDataModel::restart()
{
    finished = false;
    currentTempo = m_startBpm.get();
    pass = 1;
    if (transport != nullptr)
        transport->LooperCurrentLoop = 0;
    applyCurrentTempo();
}

void PhraseTrainerDataModel::applyCurrentTempo()
{
    if (! m_enabled.get() || dsp == nullptr)
        return;

    // A song without a tempo (or a trainer without one) gives no speed at all: 0/0 must not reach
    // playback, and neither must an infinite ratio pretending to be the fastest speed.
    const auto songBpm = beats != nullptr ? (double) beats->GetAvgBpm() : songTempo;
    if (! (currentTempo > 0.0) || ! (songBpm > 0.0))
        return;

    auto ratio = (float) (currentTempo / songBpm);
    if (! std::isfinite (ratio))
        return;

    if (std::abs (ratio - 1.0f) < 0.00001f)
        ratio = 1.0f;

    dsp->speed = juce::jlimit (minSpeed, maxSpeed, ratio);
}

void PhraseTrainerDataModel::setEnabled (bool on)
{
    if (on == m_enabled.get())
        return;

    if (on)
    {
        // The trainer is still off here: the progress resets, the speed follows when a listener
        // restarts the trainer on the enabled notice.
        if (dsp != nullptr)
            m_preTempo = dsp->speed.get();
        restart();
        applyCurrentTempo();
    }
    else if (dsp != nullptr)
    {
        const auto previous = m_preTempo.get();
        dsp->speed = std::isfinite (previous) ? juce::jlimit (minSpeed, maxSpeed, previous) : 1.0f;
    }

    m_enabled = on;
}

//==============================================================================
void PhraseTrainerDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (loading)
        return;

    m_listeners.call ([&] (Listener& l) { l.phraseTrainerPropertyChanged (tree, property); });

    if (property == IDs::PhraseTrainerEnabled)
    {
        m_enabled.forceUpdateOfCachedValue();
        m_listeners.call ([this] (Listener& l) { l.phraseTrainerEnabledChanged (m_enabled.get()); });
    }
}
