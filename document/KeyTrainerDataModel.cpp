/*
 * Runs a key trainer that steps a song through a sequence of keys by setting the DSP model's
 * semitone tuning. A sequence is a space-separated list of key names, either typed in or generated
 * from one of six interval orders starting at the song's key. The key change from the chords model
 * sets `songKey`, which may regenerate the predefined sequence and, while enabled, rebuilds `keys`
 * as semitone offsets from the song's root. Settings live in `m_tree` through cached values, and
 * every property change there is passed on to the registered listeners.
 */
#include "document/KeyTrainerDataModel.h"

#include "models/ChordNames.h"
#include "models/Identifiers.h"

#include <array>

namespace
{
using Order = std::array<int, 12>;

// Semitone steps added to the root; entry `type - 1` serves predefined type `type`, in the order
// of `getPredefinedSequenceNames()`.
constexpr std::array<Order, 6> orders { {
    { 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5 },   // circle of fifths
    { 0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7 },   // circle of fourths
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },   // chromatic ascent
    { 0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 },   // chromatic descent
    { 0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11 },   // whole-step ascent
    { 0, 10, 8, 6, 4, 2, 11, 9, 7, 5, 3, 1 },   // whole-step descent
} };

/** The row the keys of a sequence are spelled with, by the root of the song's key. */
const NoteNameRow& spellingFor (int rootPitchClass)
{
    // The row is indexed by absolute pitch class, so e.g. root 2 uses the sharp row and root 1 or
    // 8 the flat row with Cb.
    switch (rootPitchClass)
    {
        case 1: case 8:                         return SpellingRows::flatWithCb;
        case 2: case 4: case 7: case 9: case 11: return SpellingRows::sharp;
        default:                                return SpellingRows::flat;
    }
}

// Accepts one letter A–G in either case, optionally followed by '#', 'b' or 'B'; anything longer
// than two characters fails.
bool isKeyName (const juce::String& name)
{
    const auto text = name.trim();
    if (text.isEmpty() || text.length() > 2)
        return false;

    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);
    if (letter < 'A' || letter > 'G')
        return false;

    return text.length() == 1 || text[1] == '#' || text[1] == 'b' || text[1] == 'B';
}
} // namespace

const juce::StringArray& KeyTrainerDataModel::getPredefinedSequenceNames()
{
    static const juce::StringArray names { "Circle of 5ths", "Circle of 4ths", "Chromatic Ascent",
                                           "Chromatic Descent", "Whole-step Ascent", "Whole-step Descent" };
    return names;
}

KeyTrainerDataModel::KeyTrainerDataModel()
    : m_tree (IDs::Trainers)
{
    // No undo manager, so trainer settings are not undoable; a `m_predefinedSeq` of 1 selects the
    // first order.
    m_repeatKey.referTo (m_tree, IDs::KeyTrainerRepeatKey, nullptr, 1);
    m_repeatSequence.referTo (m_tree, IDs::KeyTrainerRepeatSequence, nullptr, 1);
    m_preSemitones.referTo (m_tree, IDs::KeyTrainerPreSemitones, nullptr, 0);
    m_predefinedSeq.referTo (m_tree, IDs::KeyTrainerPredefinedSeq, nullptr, 1);
    m_enabled.referTo (m_tree, IDs::KeyTrainerEnabled, nullptr, false);
    m_sequence.referTo (m_tree, IDs::KeyTrainerSequence, nullptr, {});
    m_tree.addListener (this);
}

KeyTrainerDataModel::~KeyTrainerDataModel()
{
    m_tree.removeListener (this);
    if (chords != nullptr)
        chords->removeListener (this);
    m_listeners.clear();
}

void KeyTrainerDataModel::SetModels (DspDataModel* dspModel, ChordsDataModel* chordsModel)
{
    // Leaves the previous chords model before listening to the new one, so key changes are never
    // received twice.
    if (chords != nullptr)
        chords->removeListener (this);

    dsp = dspModel;
    chords = chordsModel;

    if (chords != nullptr)
        chords->addListener (this);
}

//==============================================================================
int KeyTrainerDataModel::keyNameToIndex (const juce::String& keyName)
{
    const auto name = keyName.trim();
    if (name.isEmpty() || name == "-")
        return -1;

    // A trailing 'm' marks a minor key and adds 12, e.g. "Am" gives the root plus 12; callers take
    // `% 12` to get back to the root.
    const auto root = parseChordRoot (name.toRawUTF8(), false, false);
    if (root < 0)
        return -1;
    return root + (name.endsWithChar ('m') ? 12 : 0);
}

juce::StringArray KeyTrainerDataModel::splitNames (const juce::String& text)
{
    auto names = juce::StringArray::fromTokens (text, " ", "");
    names.removeEmptyStrings();
    return names;
}

juce::String KeyTrainerDataModel::getPredefinedSequence (int type, const juce::String& keyName) const
{
    // An empty key name falls back to the current song key.
    const auto index = keyNameToIndex (keyName.isEmpty() ? songKey : keyName);

    // Without a root there is nothing to spell the keys from.
    if (index < 0)
        return {};

    const auto root = index % 12;
    // Types 1 to 6 choose their own order; any other value falls back to the first.
    const auto& order = orders[(size_t) (juce::isPositiveAndNotGreaterThan (type, 6) && type > 0 ? type - 1 : 0)];
    const auto& spelling = spellingFor (root);

    juce::String text;
    // Each name is followed by a space, trailing one included; `splitNames` drops the empty token
    // it leaves.
    for (auto step : order)
        text << spelling[(size_t) ((root + step) % 12)] << " ";
    return text;
}

juce::String KeyTrainerDataModel::validateSequence (const juce::String& text, const juce::String&) const
{
    const auto names = splitNames (text);
    // Returns an error message, or the first name that is not a key; empty means the text is
    // valid.
    if (names.isEmpty())
        return "Must enter at least ONE Key";

    for (auto& name : names)
        if (! isKeyName (name))
            return name;
    return {};
}

std::vector<int> KeyTrainerDataModel::parseKeyList (const juce::String& text, int rootPitchClass) const
{
    std::vector<int> list;
    for (auto& name : splitNames (text))
    {
        // Names that do not parse are dropped; offsets are relative to the root, e.g. root 2 and
        // "F" (5) give (5 − 2 + 12) % 12 = 3.
        const auto pitchClass = parseChordRoot (name.trim().toRawUTF8(), true, true);
        if (pitchClass >= 0)
            list.push_back ((pitchClass - rootPitchClass + 12) % 12);
    }
    return list;
}

void KeyTrainerDataModel::setSequence (const juce::String& text)
{
    // Identical or invalid text changes nothing.
    if (text == m_sequence.get() || validateSequence (text, songKey).isNotEmpty())
        return;

    // A song key without a root would shift every key: the list waits for a key that has one.
    if (const auto index = keyNameToIndex (songKey); index >= 0)
    {
        keyIndex = 0;
        keys = parseKeyList (text, index % 12);
    }

    m_sequence = text;
}

void KeyTrainerDataModel::rebuildKeyList()
{
    const auto index = keyNameToIndex (songKey);
    if (songKey.isEmpty() || index < 0)
        return;

    if (m_predefinedSeq.get() > 0)
        m_sequence = getPredefinedSequence (m_predefinedSeq.get(), songKey);

    // Restarts at the first key of the rebuilt list.
    keyIndex = 0;
    keys = parseKeyList (m_sequence.get(), index % 12);
    // Folds offsets above 6 downwards, e.g. 7 becomes −5, so the tuning shift stays between −5 and
    // +6 semitones.
    for (auto& key : keys)
        if (key > 6)
            key -= 12;
}

void KeyTrainerDataModel::applyCurrentKey()
{
    if (! m_enabled.get() || dsp == nullptr)
        return;

    // An index outside the list resets the tuning to 0.
    dsp->tuning_semitones = juce::isPositiveAndBelow (keyIndex, (int) keys.size()) ? keys[(size_t) keyIndex] : 0;
}

void KeyTrainerDataModel::setEnabled (bool on)
{
    if (on == m_enabled.get())
        return;

    if (on)
    {
        // Still off here: the first key is applied when a listener restarts the trainer.
        if (dsp != nullptr)
            m_preSemitones = dsp->tuning_semitones.get();
        finished = false;
        keyRepeatCount = 1;
        sequenceRepeatCount = 1;
        keyIndex = 0;
        applyCurrentKey();
        rebuildKeyList();
        applyCurrentKey();
    }
    else if (dsp != nullptr)
    {
        // Restores the semitones saved when the trainer was switched on and keeps the current
        // octaves and cents.
        dsp->SetTuning (dsp->tuning_octaves.get(), m_preSemitones.get(), dsp->tuning_cents.get());
    }

    // This write reaches `valueTreePropertyChanged`, which tells listeners about the new state.
    m_enabled = on;
}

//==============================================================================
void KeyTrainerDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == IDs::KeyTrainerEnabled)
    {
        // Refreshed here so that `m_enabled.get()` already returns the new value for listeners,
        // whichever tree listener runs first.
        m_enabled.forceUpdateOfCachedValue();
        m_listeners.call ([this] (Listener& l) { l.keyTrainerEnabledChanged (m_enabled.get()); });
    }

    // Every property change is forwarded, `KeyTrainerEnabled` included.
    m_listeners.call ([&] (Listener& l) { l.keyTrainerPropertyChanged (tree, property); });
}

void KeyTrainerDataModel::resetRunningState (bool forNewSong)
{
    if (forNewSong)
    {
        // Only a new song drops the displayed key and the key list; otherwise just the position
        // and counters restart.
        displayKey.clear();
        keys.clear();
    }

    keyIndex = 0;
    keyRepeatCount = 1;
    sequenceRepeatCount = 1;
    finished = false;
}

void KeyTrainerDataModel::keyChanged (const juce::String& realKey, int, const juce::String& key)
{
    // The displayed key is updated even when the real key has not changed.
    displayKey = key;
    if (realKey == songKey)
        return;

    // "-" stands for no key, which clears `songKey`.
    if (realKey == "-")
    {
        songKey = {};
    }
    else
    {
        songKey = realKey;
        if (m_predefinedSeq.get() > 0 && keyNameToIndex (songKey) >= 0)
            m_sequence = getPredefinedSequence (m_predefinedSeq.get(), songKey);
    }

    m_listeners.call ([this] (Listener& l) { l.songKeyChanged (songKey); });

    // The list is rebuilt only while the trainer runs; setting it on rebuilds it anyway.
    if (m_enabled.get())
        rebuildKeyList();
}
