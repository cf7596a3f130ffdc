#pragma once

#include "models/DspDataModel.h"
#include "models/ModelListenerList.h"

#include <array>
#include <atomic>
#include <memory>

class ChordRecognizer;
class ViewAreaDataModel;

/** The tonal side of the song, bound to its "Tonal" tree: the key as analysed ("RealKey") and as shown
    ("Key"), the tuning estimate, the transpositions, the chord notation and the chord markers, kept as
    "Marker" children of the tree's "Chords" child.

    The shown key is always the real key moved by the effective transpose: the user transpose, plus
    the pitch transpose when chords follow the playback pitch. The pitch and octave transposes follow
    the sound-settings model. Message thread only, except the chord recognizer, which the chord
    analysis may store from its worker thread.
*/
class ChordsDataModel : public juce::ValueTree::Listener,
                        public DspDataModel::Listener
{
public:
    /** Told of changes of the model; every callback is optional. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The chord markers were replaced by another "Chords" tree. */
        virtual void chordsChanged (juce::ValueTree& chordsTree, juce::UndoManager* undoManager)
        {
            juce::ignoreUnused (chordsTree, undoManager);
        }

        /** "Key" or "RealKey" changed. */
        virtual void keyChanged (const juce::String& realKey, int effectiveTranspose, const juce::String& key)
        {
            juce::ignoreUnused (realKey, effectiveTranspose, key);
        }

        virtual void tuningChanged (float estimatedTuning, float centsOff) { juce::ignoreUnused (estimatedTuning, centsOff); }

        virtual void transposeChanged (int pitchTranspose, int userTranspose, int octaveTranspose, bool pitchChangesTranspose)
        {
            juce::ignoreUnused (pitchTranspose, userTranspose, octaveTranspose, pitchChangesTranspose);
        }

        virtual void notationFormatChanged (int format) { juce::ignoreUnused (format); }
    };

    /** Starts over a "Tonal" tree of its own. */
    ChordsDataModel();

    /** Works on the given "Tonal" tree, adopting its first "Chords" child or appending an empty one. */
    explicit ChordsDataModel (juce::ValueTree tonalTree);

    ~ChordsDataModel() override;

    //==============================================================================
    // The models this one reads. Both must outlive it; without them the song counts as 0 s long and
    // nothing follows the sound settings.

    /** The sound settings whose pitch shift the transposes follow; the model leaves its listeners when destroyed. */
    void SetDspDataModel (DspDataModel* dspModel) noexcept { m_dspModel = dspModel; }
    DspDataModel* GetDspDataModel() const noexcept { return m_dspModel; }

    /** The view area whose total range is the song's length. */
    void SetViewAreaDataModel (ViewAreaDataModel* viewArea) noexcept { m_viewAreaModel = viewArea; }

    /** Set until this model has been added to the sound-settings model's listeners, which happens once a run. */
    bool m_needsDspRegistration = true;

    //==============================================================================
    /** Binds the model to a song's "Tonal" tree, as its activation does: the chords handle becomes its
        "Chords" child (invalid when there is none), the cached values read the new tree with the song's
        defaults for the notation and the simplification, and the chord recognizer is released.
        Nobody is told; the song tells the listeners once it is ready.
    */
    void SetTonalTree (juce::ValueTree tonalTree, int notationFormatDefault, int simplifyToDefault);

    /** For the song activation: tells every listener the chords, the key, the tuning and the transposes. */
    void NotifySongBound (juce::UndoManager* undoManager);

    juce::ValueTree& GetTonalTree() noexcept { return m_tonalTree; }
    juce::ValueTree& GetChordsTree() noexcept { return m_chordsTree; }

    //==============================================================================
    // Key.

    /** Sets the key and names the undo step "Change Key" unless the caller named it.

        Without transposeToKey, the key is the shown key when keyIsDisplayed is set (the real key then
        follows from the effective transpose and is handed back in `key`), else the real key.
        With transposeToKey, the recording's key is kept, matched to the requested key's mode, and the
        pitch transpose moves by at most a tritone to reach the requested key (ties go down).
        With an undo manager, the next edit starts a new undo step, unless the caller named the
        step (such as "Run All Algorithms"), which then stays open.
    */
    void SetKey (juce::String& key, bool keyIsDisplayed, bool transposeToKey, juce::UndoManager* undoManager);

    juce::String GetKey() const { return m_key.get(); }
    juce::String GetRealKey() const { return m_realKey.get(); }

    /** 0..11 for the major and 12..23 for the minor keys, -1 for none ("-", empty or unreadable). */
    static int KeyNameToIndex (const juce::String& key);

    //==============================================================================
    // Transposition.

    /** The semitones chords and key are shown moved by: the user transpose, plus the pitch transpose
        when chords follow the pitch. */
    int GetEffectiveTranspose() const noexcept;

    int GetPitchTranspose() const noexcept { return m_pitchTranspose.get(); }
    int GetUserTranspose() const noexcept { return m_userTranspose.get(); }
    int GetOctaveTranspose() const noexcept { return m_octaveTranspose.get(); }
    bool GetPitchChangesTranspose() const noexcept { return m_pitchChangesTranspose.get(); }

    /** Sets the pitch transpose and moves the shown key with it. */
    void SetPitchTranspose (int semitones, juce::UndoManager* undoManager);

    void SetOctaveTranspose (int octaves);

    /** Sets the instrument transposition (or capo), which moves the shown chords but not the pitch. */
    void SetUserTranspose (int semitones);

    /** Sets whether the shown chords follow the playback pitch. */
    void SetPitchChangesTranspose (bool follows);

    /** Takes the pitch transpose from the sound settings, to the nearest semitone (ties to even), and their octaves. */
    void SyncTransposeWithDsp();

    /** Tells every listener the current transposes. */
    void NotifyTransposeChanged();

    //==============================================================================
    // Chords.

    /** Replaces the chord markers by another "Chords" tree, stretched to the whole song; an invalid
        tree counts as an empty one. */
    void SetChords (juce::ValueTree chordsTree, juce::UndoManager* undoManager);

    /** Replaces the chords by one "A" over the whole song. */
    void ClearChords (juce::UndoManager* undoManager);

    /** Makes the first chord start at 0 and the last end at the song's end; an invalid tree becomes an
        empty "Chords" tree. Not undoable. */
    void ExtendChordsToSongBounds (juce::ValueTree& chordsTree) const;

    /** The song's length in seconds, or 1 when no audio gives it one. */
    double GetSongLength() const;

    //==============================================================================
    // Tuning estimate, notation and analysis options.

    void SetEstimatedTuning (float tuning, float centsOff, juce::UndoManager* undoManager);
    float GetEstimatedTuning() const noexcept { return m_estimatedTuning.get(); }
    float GetEstimatedCentsOff() const noexcept { return m_estimatedCentsOff.get(); }

    /** 0 letters, 1 Nashville numbers, 2 Roman numerals. */
    void SetChordNotationFormat (int format);
    int GetChordNotationFormat() const noexcept { return m_chordNotationFormat.get(); }

    /** Whether chord analysis puts chord changes on beats. */
    void SetBeatSync (bool beatSync) { m_beatSync = beatSync; }
    bool GetBeatSync() const noexcept { return m_beatSync.get(); }

    /** Whether chord analysis also finds the bass note. */
    void SetAnalyzeBassRoot (bool analyze) { m_analyzeBassRoot = analyze; }
    bool GetAnalyzeBassRoot() const noexcept { return m_analyzeBassRoot.get(); }

    /** The last chosen target of chord simplification, kept for the next time. */
    void SetSimplifyTo (int target) { m_simplifyTo = target; }
    int GetSimplifyTo() const noexcept { return m_simplifyTo.get(); }

    /** Set when the next chord analysis is to fill a new reference lane instead of this model. */
    void SetAnalyzeIntoNewTrack (bool intoNewTrack) noexcept { m_analyzeIntoNewTrack = intoNewTrack; }
    bool GetAnalyzeIntoNewTrack() const noexcept { return m_analyzeIntoNewTrack; }

    /** Tuning values of the chord analysis that the analysis panel's developer knobs set (0..1 each). */
    std::array<double, 6> chordTuningValues {};

    /** The recognizer the last chord analysis built, kept for reuse. Any thread may call these. */
    void SetChordRecognizer (std::shared_ptr<ChordRecognizer> recognizer) noexcept { m_chordRecognizer.store (std::move (recognizer)); }
    std::shared_ptr<ChordRecognizer> GetChordRecognizer() const noexcept { return m_chordRecognizer.load(); }

    //==============================================================================
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void dspPropertyChanged (juce::ValueTree& dspTree, const juce::Identifier& property) override;

    static constexpr const char* changeKeyTransactionName = "Change Key";

private:
    void bindCachedValues (int notationFormatDefault, int simplifyToDefault);
    void writeKeys (const juce::String& realKey, juce::UndoManager* undoManager);
    juce::String matchKeyMode (const juce::String& realKey, const juce::String& requestedKey) const;
    void syncTransposeWith (const juce::ValueTree& dspTree);
    void notifyKeyChanged();

    DspDataModel* m_dspModel = nullptr;
    ViewAreaDataModel* m_viewAreaModel = nullptr;

    juce::ValueTree m_tonalTree;
    juce::ValueTree m_chordsTree;
    juce::CachedValue<float> m_estimatedTuning;
    juce::CachedValue<float> m_estimatedCentsOff;
    juce::CachedValue<juce::String> m_key;
    juce::CachedValue<juce::String> m_realKey;
    juce::CachedValue<int> m_pitchTranspose;
    juce::CachedValue<int> m_userTranspose;
    juce::CachedValue<int> m_octaveTranspose;
    juce::CachedValue<bool> m_pitchChangesTranspose;
    juce::CachedValue<bool> m_beatSync;
    juce::CachedValue<bool> m_analyzeBassRoot;
    juce::CachedValue<int> m_chordNotationFormat;
    juce::CachedValue<int> m_simplifyTo;
    bool m_analyzeIntoNewTrack = false;
    bool m_settingTranspose = false;
    std::atomic<std::shared_ptr<ChordRecognizer>> m_chordRecognizer;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsDataModel)
};
