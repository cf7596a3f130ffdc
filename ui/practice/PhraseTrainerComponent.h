#pragma once

#include "document/PhraseTrainerDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"
#include "ui/main/NumericTextEditor.h"
#include "ui/main/SvgButton.h"

#include <functional>
#include <memory>

/** The phrase trainer's settings: start and end tempo, increment, number of tempos and repeats per
    tempo, each tempo in BPM and as a percentage of the song's tempo. Writes the phrase model and hands
    Reset / Prev / Next to the practice controller; enabled only while the transport loops a song
    with beats. Message thread only. */
class PhraseTrainerComponent : public juce::Component,
                               public TransportModel::Listener,
                               public PhraseTrainerDataModel::Listener,
                               public BeatsDataModel::Listener,
                               public juce::Label::Listener
{
public:
    PhraseTrainerComponent (BeatsDataModel& beatsModel, PhraseTrainerDataModel& phraseModel, TransportModel& transport);
    ~PhraseTrainerComponent() override;

    std::function<void()> onReset;
    std::function<void (int)> onStep;

    enum Field { startBpm, startPct, endBpm, endPct, incBpm, incPct, tempoCount, repeats, numFields };

    /** The number of tempos the trainer plays from start to end with this increment (1..999). */
    static int countTempos (double start, double end, double increment);

    /** Writes a field's value to the model and shows what the model kept. */
    void applyFieldValue (Field field, double value);
    void refreshFromModel();

    NumericTextEditor& getField (Field field) noexcept { return *m_fields[(size_t) field]; }
    juce::Button& getPowerButton() noexcept { return *m_power; }
    juce::TextButton& getResetButton() noexcept { return m_reset; }
    juce::TextButton& getClearButton() noexcept { return m_clear; }
    juce::TextButton& getPrevButton() noexcept { return m_prev; }
    juce::TextButton& getNextButton() noexcept { return m_next; }
    double getSongTempo() const noexcept { return songTempo; }

    void loopingChanged (bool isLooping) override;
    void phraseTrainerEnabledChanged (bool enabled) override;
    void phraseTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void phraseTrainerLoaded (PhraseTrainerDataModel& model) override;
    void avgBpmChanged (float avgBpm) override;
    void labelTextChanged (juce::Label*) override {}
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

private:
    int percentOf (double bpm) const;

    BeatsDataModel& m_beats;
    PhraseTrainerDataModel& m_phrase;
    TransportModel& m_transport;
    double songTempo = 0.0;

    juce::GroupComponent m_group { "new group", "Phrase Trainer" };
    std::unique_ptr<SvgButton> m_power;
    juce::TextButton m_reset { "Outlined" }, m_clear { "Outlined" }, m_prev { "Outlined" }, m_next { "Outlined" };
    juce::Label m_startCaption, m_endCaption, m_incCaption, m_repeatsCaption;
    std::array<std::unique_ptr<NumericTextEditor>, numFields> m_fields;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhraseTrainerComponent)
};
