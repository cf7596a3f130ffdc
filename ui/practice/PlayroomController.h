#pragma once

#include "document/KeyTrainerDataModel.h"
#include "document/PhraseTrainerDataModel.h"
#include "models/TransportModel.h"

class DataModelStore;
class KeyTrainerComponent;
class LoopControlComponent;
class PhraseTrainerComponent;
class PitchModifyComponent;
class TempoSlider;

/** The logic behind the practice tools. Each time playback wraps round the loop it steps the active
    tool: the phrase trainer's tempo, the key trainer's key or the loop control's repetition count,
    and when a trainer has finished or the count is reached it runs the loop's end action (stop at the
    loop end, or move the loop on). It keeps the two trainers mutually exclusive, restarts the active
    one when the loop, the looping flag, the play state or a trainer setting changes, and greys out
    the controls a running trainer owns.

    The active tool is the phrase trainer when it is on, else the key trainer when it is on, else the
    loop control when it counts repetitions. All state goes into the models; the panels follow them.
    The models are held by reference, the panels by pointer (any may be null); it owns neither, and
    the panels' callbacks it installs capture it, so it must go before the panels do.
    Message thread only; its own model writes call it back re-entrantly, which the handlers allow for.
*/
class PlayroomController : public TransportModel::Listener,
                           public PhraseTrainerDataModel::Listener,
                           public KeyTrainerDataModel::Listener
{
public:
    /** The store is accepted for symmetry with the other practice parts and not kept. */
    PlayroomController (LoopControlComponent* loopPanel, PhraseTrainerComponent* phrasePanel, KeyTrainerComponent* keyPanel,
                        TempoSlider* tempoSlider, PitchModifyComponent* pitchPanel, PhraseTrainerDataModel& phraseModel,
                        KeyTrainerDataModel& keyModel, TransportModel& transport, DataModelStore& store);
    ~PlayroomController() override;

    /** Which trainer looping switched off and will switch back on. */
    enum SuspendedTrainer { noTrainer = 0, phraseTrainer = 1, keyTrainer = 2 };

    /** The direction the next loop-end step takes the active trainer: +1 next, -1 previous, 0 as
        the repeat counts say. Consumed by that step. */
    void setStepDirection (int direction) noexcept { m_pendingStep = direction; }

    /** A manual step, as the panels' Prev / Next buttons and the trainer commands ask for it: while
        looping, the playhead goes back to the loop start and the active trainer steps at once in the
        direction. Does nothing when not looping. */
    void stepTrainer (int direction);

    int getSuspendedTrainer() const noexcept { return m_suspendedTrainer; }
    bool isPausedAtLoopEnd() const noexcept { return m_pausedAtLoopEnd; }

    // TransportModel::Listener
    void transportTreeLoaded (juce::ValueTree songTransportTree) override;
    void playStateChanged (TransportModel::PlayState state) override;
    void loopRegionChanged (juce::Range<float> region) override;
    void loopingChanged (bool isLooping) override;
    /** The loop-end step. */
    void onLoopEndReached() override;

    // PhraseTrainerDataModel::Listener
    void phraseTrainerEnabledChanged (bool enabled) override;
    void phraseTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void phraseTrainerLoaded (PhraseTrainerDataModel& model) override;

    // KeyTrainerDataModel::Listener
    void keyTrainerEnabledChanged (bool enabled) override;
    void keyTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    enum class Tool { none, phrase, key, loopCounter };
    Tool chooseTool() const;
    bool looping() const { return m_transport.isLooping.get(); }

    void restartPhraseTrainer();
    void restartKeyTrainer();
    void restartLoopCounter();
    void restartChosenTool();
    void notifyTrainerListeners();

    void stepPhraseTrainer();
    void stepKeyTrainer();
    void countLoop();
    void runEndAction();
    void stopAtLoopEnd();
    void playheadToLoopStart();
    void setLoopCounter (int value);
    void enableLoopCounterControls (bool enabled);

    PhraseTrainerDataModel& m_phrase;
    KeyTrainerDataModel& m_key;
    TransportModel& m_transport;
    PhraseTrainerComponent* m_phrasePanel;
    KeyTrainerComponent* m_keyPanel;
    LoopControlComponent* m_loopPanel;
    TempoSlider* m_tempoSlider;
    PitchModifyComponent* m_pitchPanel;

    int m_suspendedTrainer = noTrainer;
    juce::Range<float> m_lastLoopRegion;
    bool m_pausedAtLoopEnd = true;
    int m_pendingStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayroomController)
};
