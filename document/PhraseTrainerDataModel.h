#pragma once

#include "models/BeatsDataModel.h"
#include "models/DspDataModel.h"
#include "models/ModelListenerList.h"
#include "models/TransportModel.h"

/** The phrase trainer: practise a looped passage at a tempo that rises step by step, from a start tempo
    by an increment to an end tempo, a number of loop passes at each. It holds the settings and the
    progress and turns a tempo into the playback speed (trainer tempo ÷ the song's average tempo, held
    within 0.1..2). The practice controller steps it at each loop end. Message thread only.
*/
class PhraseTrainerDataModel : public juce::ValueTree::Listener,
                               public BeatsDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void phraseTrainerEnabledChanged (bool enabled) { juce::ignoreUnused (enabled); }
        virtual void phraseTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) { juce::ignoreUnused (tree, property); }
        /** Sent by the practice controller after each step and restart of either trainer. */
        virtual void trainerProgressChanged() {}
        /** Sent by the song document once it has filled the model from a song. */
        virtual void phraseTrainerLoaded (PhraseTrainerDataModel& model) { juce::ignoreUnused (model); }
    };

    static constexpr float minSpeed = 0.1f, maxSpeed = 2.0f;
    static constexpr float minIncrement = 0.5f, maxIncrement = 20.0f;

    PhraseTrainerDataModel();
    ~PhraseTrainerDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    /** The models it works with (any may be null); listens to the beats model for the song's tempo. */
    void SetModels (TransportModel* transportModel, DspDataModel* dspModel, BeatsDataModel* beatsModel);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }
    /** For the practice controller and the song document. */
    template <typename Callback>
    void callListeners (Callback&& callback) { m_listeners.call (std::forward<Callback> (callback)); }

    //==============================================================================
    /** Each tempo is held within 1..2 × the song's tempo; the start never lies above the end. */
    void setTempoRange (float start, float end);
    void setStartTempo (float tempo);
    void setEndTempo (float tempo);
    /** Held within minIncrement..maxIncrement BPM (not a number: the minimum). */
    void setTempoIncrement (float increment);
    void setNumRepeats (int repeats);
    /** Switching on remembers the speed, switching off gives it back. */
    void setEnabled (bool on);
    /** Back to the start tempo, first pass. */
    void restart();
    /** Sets the speed for the current tempo while the trainer is on; without a tempo nothing changes. */
    void applyCurrentTempo();

    /** A tempo held within 1..2 × the song's tempo (a value below 1 or not a number counts as 1). */
    float clampTempo (float tempo) const;

    //==============================================================================
    bool isEnabled() const { return m_enabled.get(); }
    double getSongTempo() const noexcept { return songTempo; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void avgBpmChanged (float avgBpm) override { songTempo = avgBpm; }

    //==============================================================================
    juce::CachedValue<float> m_startBpm;
    juce::CachedValue<float> m_endBpm;
    juce::CachedValue<float> m_numRepeats;
    juce::CachedValue<float> m_incBpm;
    juce::CachedValue<float> m_preTempo;
    juce::CachedValue<bool> m_enabled;

    // Progress, written by the practice controller and the song document.
    double currentTempo = 0.0;
    int pass = 0;
    double songTempo = 0.0;
    bool loading = false;
    bool finished = false;

private:
    DspDataModel* dsp = nullptr;
    BeatsDataModel* beats = nullptr;
    TransportModel* transport = nullptr;
    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhraseTrainerDataModel)
};
