#pragma once

#include "models/MarkerLabelSet.h"
#include "models/ModelListenerList.h"
#include "models/VariantConverters.h"

#include <memory>

/** The pitch viewer's state for the open song: its view and MIDI-export settings, its visible area
    and one "PitchGroup" per analysed voice (the whole song, or one group per stem), in a
    "PitchViewer" tree the model owns for the whole run.

    Saving copies the tree into the song; activation hands the song's saved tree back to
    BuildPitchViewerTree, which rebuilds the live tree from it and matches the groups to the song's
    stems. Message thread only.
*/
class PitchDataModel : public MarkerLabelSet::Listener
{
public:
    /** Told while the tree is rebuilt. The viewer's other callbacks join this list with the viewer. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pitchViewerReset() {}
        virtual void pitchGroupAdded (const juce::String& groupName, const juce::String& displayName, juce::Colour colour,
                                      bool showSpectrogram, bool showNotes, bool showMidi, const juce::String& pitchAlgoName,
                                      const juce::String& profile, bool playMidi, float midiVolume, float midiPan,
                                      float volume, float pan)
        {
            juce::ignoreUnused (groupName, displayName, colour, showSpectrogram, showNotes, showMidi, pitchAlgoName,
                                profile, playMidi, midiVolume, midiPan, volume, pan);
        }
        virtual void pitchSettingChanged (int code, const juce::String& text, float value)
        {
            juce::ignoreUnused (code, text, value);
        }
    };

    /** The codes of pitchSettingChanged that a rebuild sends. */
    enum SettingCode
    {
        showBgKeysCode = 2,
        saveMidiRegionCode = 5,
        midiEditModeCode = 7,
        exportMidiTrackCode = 8,
        exportMidiMetaCode = 9
    };

    PitchDataModel();
    ~PitchDataModel() override;

    /** Colours the groups with the scheme (shared with the piano bar; null for none) and listens to it
        instead of the previous one. */
    void SetLabelSet (std::shared_ptr<MarkerLabelSet> labelSet);

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    /** Rebuilds the live tree from a song's saved "PitchViewer" tree (an invalid one counts as
        empty): the settings with their defaults, the visible area, and the groups, matched to the
        stems when there are as many stem tracks as saved groups. Reads the "Stems" and "Dsp" models. */
    void BuildPitchViewerTree (const juce::ValueTree& savedTree);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    static constexpr juce::uint32 defaultGroupColour = 0xff7fffd4;
    static constexpr const char* defaultVisibleArea = "0|214|0|578";

private:
    juce::ValueTree m_tree;

public:
    juce::CachedValue<juce::Rectangle<double>> m_visibleArea;
    std::shared_ptr<MarkerLabelSet> m_labelSet; // colours the groups when set; see SetLabelSet
    int m_saveMidiRegion = 0;

private:
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchDataModel)
};
