#pragma once

#include "document/KeyTrainerDataModel.h"
#include "ui/main/NumericTextEditor.h"

#include <functional>

/** The "Key Trainer Settings" content: key repeats, sequence repeats and the key sequence, typed or
    taken from a preset spelled for the song's key. Message thread only. */
class KeyTrainerDialog : public juce::Component,
                         public juce::ComboBox::Listener
{
public:
    /** result (1 OK, 0 Cancel), key repeats, sequence repeats, sequence text, preset number. */
    using ResultCallback = std::function<void (int, int, int, juce::String, int)>;

    KeyTrainerDialog (KeyTrainerDataModel& model, int keyRepeats, int sequenceRepeats,
                      const juce::String& sequence, int preset);
    ~KeyTrainerDialog() override;

    /** Opens the dialog modal and asynchronous, centred on the main window; the callback runs when it closes. */
    static juce::DialogWindow* ShowDialog (KeyTrainerDataModel& model, const juce::String& title, int keyRepeats,
                                           int sequenceRepeats, const juce::String& sequence, int preset,
                                           ResultCallback callback);

    /** The warning for a sequence that is not valid, or empty when it is. */
    static juce::String invalidSequenceMessage (const KeyTrainerDataModel& model, const juce::String& sequence);

    /** Whether the dialog may close; on OK with an invalid sequence it warns and stays open. */
    bool canClose (bool okPressed);

    juce::ComboBox& getSequenceBox() noexcept { return m_sequence; }
    NumericTextEditor& getKeyRepeatsEditor() noexcept { return m_keyRepeats; }
    NumericTextEditor& getSequenceRepeatsEditor() noexcept { return m_sequenceRepeats; }
    juce::TextButton& getKeyRepeatsClear() noexcept { return m_clearKeyRepeats; }
    juce::TextButton& getSequenceRepeatsClear() noexcept { return m_clearSequenceRepeats; }
    int getPreset() const noexcept { return m_preset; }

    void comboBoxChanged (juce::ComboBox* box) override;

private:
    KeyTrainerDataModel& m_model;
    int m_preset;
    juce::Label m_sequenceLabel, m_keyRepeatsLabel, m_sequenceRepeatsLabel;
    NumericTextEditor m_keyRepeats { "keyReps", "", 3, 500, 0, 20, 1 };
    NumericTextEditor m_sequenceRepeats { "seqReps", "", 1, 500, 0, 20, 1 };
    juce::ComboBox m_sequence;
    juce::TextButton m_clearKeyRepeats { "Outlined" }, m_clearSequenceRepeats { "Outlined" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyTrainerDialog)
};
