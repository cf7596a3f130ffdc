#pragma once

#include "models/ChordsDataModel.h"
#include "ui/tracks/LabelTextEditor.h"

/** The chord lane's text editor: the marker text editor with the song's key at hand and a "Play Chord
    when edited" toggle, which sounds every edited chord on the piano bar while the bar shows.
    Follows the application's "Chords" model when there is an application. Message thread only. */
class ChordLabelEditor : public LabelTextEditor,
                         public ChordsDataModel::Listener,
                         private juce::Value::Listener
{
public:
    explicit ChordLabelEditor (std::shared_ptr<MarkerLabelSet> chordLabelSet);
    ~ChordLabelEditor() override;

    /** The setting "ChordEdAutoPlay" (off without settings). */
    static bool isAutoPlayOn();

    const juce::String& getSongKey() const noexcept { return m_key; }
    int getTransposition() const noexcept { return m_transposition; }

    std::pair<int, int> GetPreferredSize() const override;
    void resized() override;

    void keyChanged (const juce::String& realKey, int transposition, const juce::String& key) override;

    juce::ToggleButton m_autoPlayToggle { "Play Chord when edited" };

protected:
    /** Sounds the chord on the piano bar while it shows. */
    virtual void playChord (const juce::String& chord);

private:
    void valueChanged (juce::Value& value) override;

    ChordsDataModel* m_chordsModel = nullptr;
    juce::String m_key;
    int m_transposition = 0;

    static constexpr int toggleHeight = 24;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordLabelEditor)
};
