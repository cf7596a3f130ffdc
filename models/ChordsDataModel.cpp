/*
 * Keeps a song's key, transposes, tuning estimate and chord markers in its "Tonal" value tree and
 * tells listeners when they change. Setters write the tree through cached values, and
 * valueTreePropertyChanged turns edits arriving from the tree, undo and redo among them, into key
 * and transpose notifications. m_settingTranspose keeps a setter's own writes from being reported
 * twice. writeKeys rewrites the shown key after changes of the real key or of a transpose, and the
 * sound-settings model drives the pitch and octave transposes through dspPropertyChanged.
 */
#include "models/ChordsDataModel.h"

#include "models/ChordNames.h"
#include "models/Identifiers.h"
#include "models/ViewAreaDataModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// "-" is the stored value for no key.
bool hasKey (const juce::String& key) { return key.isNotEmpty() && key != "-"; }
bool isMinorKey (const juce::String& key) { return key.endsWithChar ('m'); }

juce::String transposeKey (const juce::String& key, int semitones)
{
    return transposeKeyName (key.toStdString(), semitones);
}

/** The nearer way from one key to another of the same mode, -6..5 semitones; 0 when either is no key. */
int shiftBetweenKeys (const juce::String& from, const juce::String& to)
{
    const auto fromRoot = parseChordRoot (from.toRawUTF8());
    const auto toRoot = parseChordRoot (to.toRawUTF8());

    if (! hasKey (from) || ! hasKey (to) || fromRoot < 0 || toRoot < 0)
        return 0;

    // A minor key is compared through its relative major.
    const auto p = fromRoot + (isMinorKey (from) ? 3 : 0);
    const auto q = toRoot + (isMinorKey (to) ? 3 : 0);
    // The difference is reduced to 0..11 and the upper half is mapped down, so ties go down: a
    // difference of 6 returns -6. A minor root 9 against a major root 0 compares 12 with 0 and
    // gives 0.
    const auto d = (q - p + 24) % 12;
    return d < 6 ? d : d - 12;
}
} // namespace

ChordsDataModel::ChordsDataModel()
    : ChordsDataModel (juce::ValueTree (IDs::Tonal))
{
}

ChordsDataModel::ChordsDataModel (juce::ValueTree tonalTree)
    : m_tonalTree (std::move (tonalTree))
{
    // Defaults of normal notation and a simplification target of 3; SetTonalTree replaces them
    // with the song's defaults.
    bindCachedValues (0, 3);

    m_chordsTree = m_tonalTree.getChildWithName (IDs::Chords);

    if (! m_chordsTree.isValid())
    {
        m_chordsTree = juce::ValueTree (IDs::Chords);
        m_tonalTree.appendChild (m_chordsTree, nullptr);
    }

    // Listening starts last, so creating the chords child raises no callback on this model.
    m_tonalTree.addListener (this);
}

ChordsDataModel::~ChordsDataModel()
{
    m_tonalTree.removeListener (this);

    // The pointer kept from start-up, never a lookup by name: a destructor must not throw.
    if (m_dspModel != nullptr)
        m_dspModel->removeListener (this);
}

void ChordsDataModel::bindCachedValues (int notationFormatDefault, int simplifyToDefault)
{
    m_estimatedTuning.referTo (m_tonalTree, IDs::EstimatedTuning, nullptr, 440.0f);
    m_estimatedCentsOff.referTo (m_tonalTree, IDs::EstimatedCentsOff, nullptr, 0.0f);
    m_key.referTo (m_tonalTree, IDs::Key, nullptr, "-");
    m_realKey.referTo (m_tonalTree, IDs::RealKey, nullptr, "-");
    m_pitchTranspose.referTo (m_tonalTree, IDs::PitchTranspose, nullptr, 0);
    m_userTranspose.referTo (m_tonalTree, IDs::UserTranspose, nullptr, 0);
    m_octaveTranspose.referTo (m_tonalTree, IDs::OctaveTranspose, nullptr, 0);
    m_pitchChangesTranspose.referTo (m_tonalTree, IDs::PitchChangesTranspose, nullptr, true);
    m_beatSync.referTo (m_tonalTree, IDs::BeatSync, nullptr, true);
    m_analyzeBassRoot.referTo (m_tonalTree, IDs::AnalyzeBassRoot, nullptr, false);
    m_chordNotationFormat.referTo (m_tonalTree, IDs::ChordNotationFormat, nullptr, notationFormatDefault);
    m_simplifyTo.referTo (m_tonalTree, IDs::SimplifyTo, nullptr, simplifyToDefault);
}

void ChordsDataModel::SetTonalTree (juce::ValueTree tonalTree, int notationFormatDefault, int simplifyToDefault)
{
    // The old tree is left first so that its later edits no longer reach this model.
    m_tonalTree.removeListener (this);
    m_tonalTree = std::move (tonalTree);
    // This may be invalid: unlike the constructor, SetTonalTree creates no "Chords" child.
    m_chordsTree = m_tonalTree.getChildWithName (IDs::Chords);
    SetChordRecognizer ({});
    bindCachedValues (notationFormatDefault, simplifyToDefault);
    m_tonalTree.addListener (this);
}

//==============================================================================
void ChordsDataModel::SetKey (juce::String& key, bool keyIsDisplayed, bool transposeToKey, juce::UndoManager* undoManager)
{
    if (transposeToKey)
    {
        // The recording keeps its key but takes the requested mode through its relative key before
        // the shift is measured.
        const auto realKey = matchKeyMode (GetRealKey(), key);
        m_realKey.setValue (realKey, undoManager);
        SetPitchTranspose (shiftBetweenKeys (realKey, key), undoManager);

        // The real key may have changed its mode while the transpose stayed the same.
        writeKeys (realKey, undoManager);
    }
    else
    {
        // The caller's key is replaced by the real key, moved back by the effective transpose: a
        // shown key moved up by 2 comes back 2 semitones lower.
        if (keyIsDisplayed)
            key = transposeKey (key, -GetEffectiveTranspose());

        writeKeys (key, undoManager);
    }

    if (undoManager != nullptr)
    {
        // A step the caller named (a whole analysis run) stays open for the caller's further edits.
        const auto stepName = undoManager->getCurrentTransactionName();
        // An unnamed step, or one already named "Change Key", is closed below; a step the caller
        // named returns before beginNewTransaction.
        if (undoManager->getNumActionsInCurrentTransaction() > 0 && stepName.isNotEmpty() && stepName != changeKeyTransactionName)
            return;

        // Named once the step exists: before that, the framework reports the previous step's name.
        if (undoManager->getNumActionsInCurrentTransaction() > 0 && stepName.isEmpty())
            undoManager->setCurrentTransactionName (changeKeyTransactionName);

        undoManager->beginNewTransaction();
    }
}

void ChordsDataModel::writeKeys (const juce::String& realKey, juce::UndoManager* undoManager)
{
    // An empty real key is stored as "-", the no-key value.
    const auto real = realKey.isEmpty() ? juce::String ("-") : realKey;
    m_realKey.setValue (real, undoManager);
    m_key.setValue (transposeKey (real, GetEffectiveTranspose()), undoManager);
}

juce::String ChordsDataModel::matchKeyMode (const juce::String& realKey, const juce::String& requestedKey) const
{
    const auto index = KeyNameToIndex (realKey);
    const auto tonic = parseChordRoot (realKey.toRawUTF8());

    // Unchanged when there is nothing to match or the modes already agree.
    if (! hasKey (requestedKey) || index < 0 || tonic < 0 || isMinorKey (realKey) == isMinorKey (requestedKey))
        return realKey;

    // The relative key is taken from the real key's row of the spelling table: a minor tonic t
    // goes to (t + 3) % 12, and a major one to (t + 9) % 12 with "m" added.
    const auto& spelling = kKeySpellings[static_cast<size_t> (index)];

    if (isMinorKey (realKey))
        return spelling[static_cast<size_t> ((tonic + 3) % 12)];

    return juce::String (spelling[static_cast<size_t> ((tonic + 9) % 12)]) + "m";
}

int ChordsDataModel::KeyNameToIndex (const juce::String& key)
{
    if (! hasKey (key))
        return -1;

    const auto root = parseChordRoot (key.toRawUTF8());

    if (root < 0)
        return -1;

    // A minor key whose root reads as 4 gives 16.
    return root + (isMinorKey (key) ? 12 : 0);
}

//==============================================================================
int ChordsDataModel::GetEffectiveTranspose() const noexcept
{
    // User 2 and pitch -3 give -1 when chords follow the pitch, else 2.
    return GetUserTranspose() + (GetPitchChangesTranspose() ? GetPitchTranspose() : 0);
}

void ChordsDataModel::SetPitchTranspose (int semitones, juce::UndoManager* undoManager)
{
    // An unchanged value returns before any write, so it adds no undo action and sends no
    // notification.
    if (semitones == GetPitchTranspose())
        return;

    {
        // While this is set, the tree callback for PitchTranspose sends no transposeChanged; it is
        // reset at the end of the block, before the single notification below.
        const juce::ScopedValueSetter<bool> settingTranspose (m_settingTranspose, true);
        m_pitchTranspose.setValue (semitones, undoManager);

        // Through the same undo manager, so that undoing the transpose also restores the shown key.
        writeKeys (GetRealKey(), undoManager);
    }

    NotifyTransposeChanged();
}

void ChordsDataModel::SetOctaveTranspose (int octaves)
{
    if (octaves == GetOctaveTranspose())
        return;

    {
        const juce::ScopedValueSetter<bool> settingTranspose (m_settingTranspose, true);
        // Written without an undo manager; the shown key does not depend on octaves, so writeKeys
        // is not called.
        m_octaveTranspose = octaves;
    }

    NotifyTransposeChanged();
}

void ChordsDataModel::SetUserTranspose (int semitones)
{
    if (semitones == GetUserTranspose())
        return;

    // No m_settingTranspose is needed: the tree callback does not report UserTranspose, and the
    // Key write in writeKeys reaches listeners as keyChanged.
    m_userTranspose = semitones;
    writeKeys (GetRealKey(), nullptr);
    NotifyTransposeChanged();
}

void ChordsDataModel::SetPitchChangesTranspose (bool follows)
{
    if (follows == GetPitchChangesTranspose())
        return;

    m_pitchChangesTranspose = follows;
    writeKeys (GetRealKey(), nullptr);
    NotifyTransposeChanged();
}

void ChordsDataModel::SyncTransposeWithDsp()
{
    if (m_dspModel != nullptr)
        syncTransposeWith (m_dspModel->GetTree());
}

void ChordsDataModel::syncTransposeWith (const juce::ValueTree& dspTree)
{
    // In single precision, as the pitch controls compute it; ties go to the even semitone.
    const auto semitones = static_cast<float> (static_cast<int> (dspTree[IDs::tuning_semitones]));
    const auto cents = static_cast<float> (static_cast<int> (dspTree[IDs::tuning_cents]));
    // One octave beyond the largest shift that maxShiftOctaves allows bounds the result.
    const auto limit = static_cast<float> (12 * (DspDataModel::maxShiftOctaves + 1));
    const auto transpose = std::nearbyint (std::clamp (semitones + cents * 0.01f, -limit, limit));

    SetPitchTranspose (static_cast<int> (transpose), nullptr);
    // The octaves follow the semitones, and each setter notifies on its own only when its value
    // changed.
    SetOctaveTranspose (static_cast<int> (dspTree[IDs::tuning_octaves]));
}

void ChordsDataModel::NotifyTransposeChanged()
{
    const auto pitch = GetPitchTranspose();
    const auto user = GetUserTranspose();
    const auto octave = GetOctaveTranspose();
    const auto follows = GetPitchChangesTranspose();
    // The values are copied before the call, so every listener receives the same numbers.
    m_listeners.call ([=] (Listener& l) { l.transposeChanged (pitch, user, octave, follows); });
}

void ChordsDataModel::NotifySongBound (juce::UndoManager* undoManager)
{
    // Order: chords, key, tuning, then transposes; every listener hears each of them even when
    // nothing changed.
    m_listeners.call ([&] (Listener& l) { l.chordsChanged (m_chordsTree, undoManager); });
    notifyKeyChanged();

    const auto tuning = GetEstimatedTuning();
    const auto centsOff = GetEstimatedCentsOff();
    m_listeners.call ([=] (Listener& l) { l.tuningChanged (tuning, centsOff); });
    NotifyTransposeChanged();
}

void ChordsDataModel::notifyKeyChanged()
{
    const auto realKey = GetRealKey();
    const auto key = GetKey();
    const auto transpose = GetEffectiveTranspose();
    m_listeners.call ([&] (Listener& l) { l.keyChanged (realKey, transpose, key); });
}

//==============================================================================
void ChordsDataModel::SetChords (juce::ValueTree chordsTree, juce::UndoManager* undoManager)
{
    // The stretch happens before insertion and without an undo manager, so it is part of the tree
    // that undo and redo swap, not a step of its own.
    ExtendChordsToSongBounds (chordsTree);

    m_tonalTree.removeChild (m_chordsTree, undoManager);
    // This is assigned before appendChild, so valueTreeChildAdded, which fires on the append,
    // finds the tree already taken up and does not call SetChords again.
    m_chordsTree = chordsTree;
    m_tonalTree.appendChild (m_chordsTree, undoManager);

    m_listeners.call ([&] (Listener& l) { l.chordsChanged (m_chordsTree, undoManager); });
}

void ChordsDataModel::ClearChords (juce::UndoManager* undoManager)
{
    juce::ValueTree chords (IDs::Chords);
    // A single marker "A" spanning 0 to the song length.
    chords.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 },
                                                        { IDs::endTime, GetSongLength() },
                                                        { IDs::markerText, "A" } }),
                        nullptr);
    SetChords (chords, undoManager);
}

void ChordsDataModel::ExtendChordsToSongBounds (juce::ValueTree& chordsTree) const
{
    if (! chordsTree.isValid())
        chordsTree = juce::ValueTree (IDs::Chords);

    const auto count = chordsTree.getNumChildren();

    // An empty tree keeps no markers; otherwise only the first child's start and the last child's
    // end change.
    if (count == 0)
        return;

    chordsTree.getChild (0).setProperty (IDs::startTime, 0.0, nullptr);
    chordsTree.getChild (count - 1).setProperty (IDs::endTime, GetSongLength(), nullptr);
}

double ChordsDataModel::GetSongLength() const
{
    const auto length = m_viewAreaModel != nullptr ? m_viewAreaModel->totalRange.get().getEnd() : 0.0;
    // With no view area, or a range ending at 0 or below, the song counts as 1 second long, so a
    // cleared song still gets a marker of positive length.
    return length > 0.0 ? length : 1.0;
}

//==============================================================================
void ChordsDataModel::SetEstimatedTuning (float tuning, float centsOff, juce::UndoManager* undoManager)
{
    m_estimatedTuning.setValue (tuning, undoManager);
    m_estimatedCentsOff.setValue (centsOff, undoManager);
    // Listeners are told here directly, because the tree callback does not report tuning
    // properties.
    m_listeners.call ([=] (Listener& l) { l.tuningChanged (tuning, centsOff); });
}

void ChordsDataModel::SetChordNotationFormat (int format)
{
    // Written without an undo manager.
    m_chordNotationFormat = format;
    m_listeners.call ([=] (Listener& l) { l.notationFormatChanged (format); });
}

//==============================================================================
void ChordsDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes inside the chord markers reach this listener too.
    if (tree != m_tonalTree)
        return;

    // Both cached keys are refreshed whichever one changed, so the getters are current before
    // listeners read them.
    if (property == IDs::Key || property == IDs::RealKey)
    {
        m_key.forceUpdateOfCachedValue();
        m_realKey.forceUpdateOfCachedValue();
        notifyKeyChanged();
    }
    else if (property == IDs::PitchTranspose || property == IDs::OctaveTranspose)
    {
        m_pitchTranspose.forceUpdateOfCachedValue();
        m_octaveTranspose.forceUpdateOfCachedValue();

        // The setters tell the listeners once they are done; undo and redo arrive here alone.
        if (! m_settingTranspose)
            NotifyTransposeChanged();
    }
}

// SetChords is called without an undo manager, so taking up the restored tree records no new undo
// action.
void ChordsDataModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // An undo or redo brings back a chords tree that this model must take up again.
    if (parent == m_tonalTree && child.hasType (IDs::Chords) && child != m_chordsTree)
        SetChords (child, nullptr);
}

void ChordsDataModel::dspPropertyChanged (juce::ValueTree& dspTree, const juce::Identifier& property)
{
    // A pitch change resyncs both semitones and octaves; a change of octaves alone updates only
    // the octave transpose.
    if (property == IDs::pitch_scale)
        syncTransposeWith (dspTree);
    else if (property == IDs::tuning_octaves)
        SetOctaveTranspose (static_cast<int> (dspTree[IDs::tuning_octaves]));
}
