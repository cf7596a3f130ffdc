#pragma once

#include "models/ChordsDataModel.h"
#include "ui/settings/GroupToggleButtons.h"
#include "ui/tracks/LabelTextEditor.h"

#include <string>
#include <vector>

class ChordMarkerTrack;

/** The chord lane's marker editor: a chord label composed from five groups of buttons (Root, Base,
    Extended Form, Extensions, Bass) and a free "Other:" text. Any label that reaches the text value
    is read back into the buttons. The stored label is at the song's own pitch; the buttons show it
    moved by the display transposition and spelled for the song's key. Edited chords can be sounded
    on the piano bar. Message thread only. */
class ChordLabelEditor : public LabelTextEditor,
                         private juce::Value::Listener,
                         private juce::TextEditor::Listener,
                         public ChordsDataModel::Listener,
                         protected juce::Timer
{
public:
    explicit ChordLabelEditor (std::shared_ptr<MarkerLabelSet> chordLabelSet);
    ~ChordLabelEditor() override;

    /** The setting "ChordEdAutoPlay" (off without settings). */
    static bool isAutoPlayOn();

    /** Moves one altered extension (b9, #9, #11 or b13, last one found) out of the quality into the
        list, leaving the plain extended form it alters: "min7b9" becomes "min77" and "b9". */
    static void splitQualityAlteration (std::string& quality, std::vector<std::string>& extensions);
    /** The base quality ("maj", "min", "dim", ...; empty when unknown) and the extended form ("7",
        "maj9", ...; empty for none) of a quality; text the buttons cannot show is dropped. */
    static void splitQualityBaseAndForm (const std::string& quality, std::string& base, std::string& form);

    const juce::String& getSongKey() const noexcept { return m_key; }
    int getTransposition() const noexcept { return m_transposition; }

    GroupToggleButtons& getRootGroup() noexcept { return m_rootGroup; }
    GroupToggleButtons& getBaseGroup() noexcept { return m_baseGroup; }
    GroupToggleButtons& getFormGroup() noexcept { return m_formGroup; }
    GroupToggleButtons& getExtensionsGroup() noexcept { return m_extensionsGroup; }
    GroupToggleButtons& getBassGroup() noexcept { return m_bassGroup; }
    juce::TextEditor& getOtherTextField() noexcept { return m_otherText; }
    juce::TextButton& getPlayButton() noexcept { return m_playButton; }

    /** Builds the label from the parts chosen and writes it to the text value. */
    void rebuildLabel();

    //==============================================================================
    void SelectAllText (bool grabFocus) override;
    std::pair<int, int> GetPreferredSize() const override;
    int GetEditorHeight() const override;
    int GetLabelWidth() const override { return 40; }
    void BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int flags) override;
    void resized() override {}

    void keyChanged (const juce::String& realKey, int transposition, const juce::String& key) override;
    void transposeChanged (int pitchTranspose, int userTranspose, int octaveTranspose, bool pitchChangesTranspose) override;

    juce::ToggleButton m_autoPlayToggle { "Play Chord when edited" };

protected:
    /** Sounds the chord on the piano bar while it shows; an empty label silences it. */
    virtual void playChord (const juce::String& label, int transposition);

private:
    void valueChanged (juce::Value& value) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void timerCallback() override;

    void readLabel();
    void respellButtons();
    void playButtonStateChanged();
    int laneTransposition() const;
    juce::String storedKey() const;

    juce::String m_root { "N" };
    juce::String m_bass;
    juce::String m_baseQuality;
    juce::String m_extendedForm;
    juce::String m_extensions;
    juce::String m_otherTextValue;

    juce::Label m_otherCaption { "other", "Other:" };
    juce::TextEditor m_otherText { "other" };
    GroupToggleButtons m_rootGroup;
    GroupToggleButtons m_bassGroup;
    GroupToggleButtons m_baseGroup;
    GroupToggleButtons m_formGroup;
    GroupToggleButtons m_extensionsGroup;
    juce::TextButton m_playButton { "Play Chord" };

    ChordsDataModel* m_chordsModel = nullptr;
    juce::Component::SafePointer<ChordMarkerTrack> m_lane;
    juce::String m_key;
    int m_transposition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordLabelEditor)
};
