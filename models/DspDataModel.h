#pragma once

#include "models/DataModelListener.h"
#include "models/ModelListenerList.h"

/** The song's sound settings that the audio processor applies: speed, pitch shift, volumes, mute and
    the isolator, kept in a "DspData" tree of its own.

    The pitch shift is held twice: as one factor ("pitch_scale") and as octaves, semitones and cents.
    Whichever form changes, the model rewrites the other, so the two always agree; its listeners hear
    the rewritten properties first and the property that started the change last. Message thread only:
    the processor receives the settings as commands, never by reading the model.
*/
class DspDataModel : public DataModelListener
{
public:
    /** Told after any property of the model's tree changed; read the new value from the tree or the model. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) = 0;
    };

    DspDataModel();
    ~DspDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    //==============================================================================
    /** Sets the pitch shift from its parts. Cents beyond ±50 are folded into the semitones once, so
        (0, 0, 70) is stored as one semitone less 30 cents; the factor follows from the parts.
    */
    void SetTuning (int octaves, int semitones, int cents);

    /** The pitch factor the model accepts: a factor that is not finite or not positive counts as 1,
        and any other is held within four octaves either way. */
    static float toSanePitchFactor (float factor) noexcept;

    static constexpr int maxShiftOctaves = 4;

    /** The playback speeds the controls offer; a speed outside them is held at the nearer end. */
    static constexpr float minSpeed = 0.1f;
    static constexpr float maxSpeed = 2.0f;
    static float toSaneSpeed (float speed) noexcept;

    /** Sets the playback speed, held within minSpeed..maxSpeed; the same speed again changes nothing. */
    void SetSpeed (float newSpeed);

    //==============================================================================
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void dataModelPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    // The settings, named after their properties. Assigning a value that a property already holds
    // changes nothing; none of them is undoable.
    juce::CachedValue<float> speed;           // playback speed factor, 1 = the recording's tempo
    juce::CachedValue<float> pitch_scale;     // pitch factor, 2 ^ (total cents / 1200)
    juce::CachedValue<int> tuning_semitones;
    juce::CachedValue<int> tuning_cents;      // normally -50 to 50
    juce::CachedValue<int> tuning_octaves;    // only upward shifts use octaves
    juce::CachedValue<float> songVolume;
    juce::CachedValue<bool> songMuted;
    juce::CachedValue<float> masterVolume;
    juce::CachedValue<float> isoPan;
    juce::CachedValue<float> isoEQ;
    juce::CachedValue<bool> isoEnabled;
    juce::CachedValue<double> centreFrequencyHz;

private:
    void derivePartsFromFactor();
    void keepSpeedSane();
    void refreshCachedValues();

    juce::ValueTree m_tree;
    bool m_updatingTuning = false;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspDataModel)
};
