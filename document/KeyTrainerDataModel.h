#pragma once

#include "models/ChordsDataModel.h"
#include "models/DspDataModel.h"
#include "models/ModelListenerList.h"

#include <vector>

/** The key trainer: practise a looped passage in one key after another. The loop plays a number of
    times in each key of a sequence (typed by the user or one of six predefined orders spelled for the
    song's key), and the whole sequence a number of times; each key is reached by transposing the song
    ("tuning_semitones"). Switching off gives back the transposition in force before. The practice
    controller steps it at each loop end. Message thread only.
*/
class KeyTrainerDataModel : public juce::ValueTree::Listener,
                            public ChordsDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void keyTrainerEnabledChanged (bool enabled) { juce::ignoreUnused (enabled); }
        virtual void keyTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) { juce::ignoreUnused (tree, property); }
        virtual void songKeyChanged (const juce::String& songKey) { juce::ignoreUnused (songKey); }
    };

    /** The predefined orders, by type: "Circle of 5ths" (1) to "Whole-step Descent" (6). */
    static const juce::StringArray& getPredefinedSequenceNames();

    KeyTrainerDataModel();
    ~KeyTrainerDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    /** The models it works with (either may be null); hears the chords model's key. */
    void SetModels (DspDataModel* dspModel, ChordsDataModel* chordsModel);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    /** The twelve keys of a predefined order (any unknown type is the circle of fifths), each followed
        by a blank, spelled for the key (empty: the song's key); empty for a key without a root. */
    juce::String getPredefinedSequence (int type, const juce::String& keyName) const;
    /** "Must enter at least ONE Key", the first name that is not a key, or empty when all are keys. */
    juce::String validateSequence (const juce::String& text, const juce::String& keyName) const;
    /** Stores a valid sequence and, when the song has a key, its key list. */
    void setSequence (const juce::String& text);
    /** Rewrites a predefined sequence for the song's key and rebuilds the key list as transpositions of
        -5..+6 semitones; nothing without a song key. */
    void rebuildKeyList();
    void setEnabled (bool on);
    /** Transposes the song to the key at keyIndex (0 outside the list) while the trainer is on. */
    void applyCurrentKey();

    /** Back to the first key and the first pass; for a new song also forgets the shown key and the key list. */
    void resetRunningState (bool forNewSong);

    /** The key index of a key name: the root's pitch class, plus 12 for a minor key ("...m"); -1 for
        none ("", "-", "N"...). */
    static int keyNameToIndex (const juce::String& keyName);

    //==============================================================================
    bool isEnabled() const { return m_enabled.get(); }
    const juce::String& getSongKey() const noexcept { return songKey; }
    const juce::String& getDisplayKey() const noexcept { return displayKey; }
    const std::vector<int>& getKeys() const noexcept { return keys; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void keyChanged (const juce::String& realKey, int effectiveTranspose, const juce::String& key) override;

    //==============================================================================
    juce::CachedValue<int> m_repeatKey;
    juce::CachedValue<int> m_repeatSequence;
    juce::CachedValue<int> m_preSemitones;
    juce::CachedValue<int> m_predefinedSeq;
    juce::CachedValue<bool> m_enabled;
    juce::CachedValue<juce::String> m_sequence;

    // Progress, written by the practice controller and the song document.
    int keyIndex = 0;
    int keyRepeatCount = 0;
    int sequenceRepeatCount = 0;
    bool finished = false;

private:
    std::vector<int> parseKeyList (const juce::String& text, int rootPitchClass) const;
    static juce::StringArray splitNames (const juce::String& text);

    juce::ValueTree m_tree;
    DspDataModel* dsp = nullptr;
    ChordsDataModel* chords = nullptr;
    juce::String songKey { "C" };
    juce::String displayKey;
    std::vector<int> keys;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyTrainerDataModel)
};
