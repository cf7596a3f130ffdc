/*
 * Steers the practice tools from transport and trainer events: the loop-end callback picks one
 * tool (phrase trainer, then key trainer, then loop counter) and advances its tempo, key or
 * repetition count, running the loop's end action once that tool is done. Restart paths reset the
 * loop counter and any queued step whenever looping, the loop region, the play state or a trainer
 * setting changes. The suspended-trainer value remembers which trainer to switch back on when
 * looping resumes, and the paused flag lets the next Play restart the run after a stop at the loop
 * end.
 */
#include "ui/practice/PlayroomController.h"

#include "models/Identifiers.h"
#include "ui/main/TempoSlider.h"
#include "ui/practice/KeyTrainerComponent.h"
#include "ui/practice/LoopControlComponent.h"
#include "ui/practice/PhraseTrainerComponent.h"
#include "ui/practice/PitchModifyComponent.h"

#include <cmath>

namespace
{
// Tempos closer than this count as the same step of the trainer.
constexpr double sameTempoBpm = 1.0;
} // namespace

// The suspended trainer starts from whichever model is already on, and the loop region is
// snapshotted so the first loopRegionChanged can tell a move from a resize.
PlayroomController::PlayroomController (LoopControlComponent* loopPanel, PhraseTrainerComponent* phrasePanel,
                                        KeyTrainerComponent* keyPanel, TempoSlider* tempoSlider,
                                        PitchModifyComponent* pitchPanel, PhraseTrainerDataModel& phraseModel,
                                        KeyTrainerDataModel& keyModel, TransportModel& transport, DataModelStore&)
    : m_phrase (phraseModel),
      m_key (keyModel),
      m_transport (transport),
      m_phrasePanel (phrasePanel),
      m_keyPanel (keyPanel),
      m_loopPanel (loopPanel),
      m_tempoSlider (tempoSlider),
      m_pitchPanel (pitchPanel),
      m_suspendedTrainer (phraseModel.isEnabled() ? phraseTrainer : keyModel.isEnabled() ? keyTrainer : noTrainer),
      m_lastLoopRegion (transport.loopRegion.get())
{
    m_transport.addListener (this);
    m_phrase.addListener (this);
    m_key.addListener (this);

    if (m_phrasePanel != nullptr)
    {
        // Reset moves the playhead only while looping, but restarts the trainer either way.
        m_phrasePanel->onReset = [this]
        {
            if (looping())
                playheadToLoopStart();
            restartPhraseTrainer();
        };
        m_phrasePanel->onStep = [this] (int direction) { stepTrainer (direction); };
    }

    if (m_keyPanel != nullptr)
    {
        m_keyPanel->onReset = [this]
        {
            if (looping())
                playheadToLoopStart();
            restartKeyTrainer();
        };
        m_keyPanel->onStep = [this] (int direction) { stepTrainer (direction); };
    }
}

PlayroomController::~PlayroomController()
{
    m_transport.removeListener (this);
    m_phrase.removeListener (this);
    m_key.removeListener (this);
}

// The step is queued, then run at once through the loop-end path instead of waiting for playback
// to wrap.
void PlayroomController::stepTrainer (int direction)
{
    if (! looping())
        return;

    m_pendingStep = direction;
    playheadToLoopStart();
    onLoopEndReached();
}

//==============================================================================
PlayroomController::Tool PlayroomController::chooseTool() const
{
    // Order gives precedence: with both trainers somehow on, the phrase trainer wins; the counter
    // is used only for a positive repeat count.
    if (m_phrase.isEnabled())
        return Tool::phrase;
    if (m_key.isEnabled())
        return Tool::key;
    if (m_transport.LooperNumRepeats.get() > 0)
        return Tool::loopCounter;
    return Tool::none;
}

void PlayroomController::restartChosenTool()
{
    switch (chooseTool())
    {
        case Tool::phrase:      restartPhraseTrainer(); break;
        case Tool::key:         restartKeyTrainer(); break;
        case Tool::loopCounter: restartLoopCounter(); break;
        case Tool::none:        break;
    }
}

void PlayroomController::restartPhraseTrainer()
{
    // A queued step is dropped so it cannot carry over into the fresh run.
    m_pendingStep = 0;
    // The model sets the counter to 0 again: it counts tempo steps from there.
    setLoopCounter (1);
    m_phrase.restart();
    notifyTrainerListeners();
}

void PlayroomController::restartKeyTrainer()
{
    m_pendingStep = 0;
    setLoopCounter (1);
    m_key.resetRunningState (false);
    m_key.applyCurrentKey();
    notifyTrainerListeners();
}

void PlayroomController::restartLoopCounter()
{
    m_pendingStep = 0;
    setLoopCounter (1);
}

// Both trainers report progress through the phrase model's listener list, so panels following
// either trainer listen there.
void PlayroomController::notifyTrainerListeners()
{
    m_phrase.callListeners ([] (PhraseTrainerDataModel::Listener& l) { l.trainerProgressChanged(); });
}

void PlayroomController::setLoopCounter (int value)
{
    // Forcing the update makes an immediate get(), as in stepPhraseTrainer's counter arithmetic,
    // return the value just written.
    m_transport.LooperCurrentLoop = value;
    m_transport.LooperCurrentLoop.forceUpdateOfCachedValue();
}

void PlayroomController::playheadToLoopStart()
{
    m_transport.SetPlayheadTime (true, (double) m_transport.loopRegion.get().getStart());
}

//==============================================================================
void PlayroomController::onLoopEndReached()
{
    // With looping off there is nothing to step, but the panels still get a progress notification.
    if (! looping())
    {
        notifyTrainerListeners();
        return;
    }

    switch (chooseTool())
    {
        case Tool::phrase:      stepPhraseTrainer(); break;
        case Tool::key:         stepKeyTrainer(); break;
        case Tool::loopCounter:
        // With no repeat count set, countLoop only notifies.
        case Tool::none:        countLoop(); break;
    }
}

void PlayroomController::stepPhraseTrainer()
{
    // Worked run with start 60, end 80, increment 5, repeats 3: each tempo plays passes 1 to 3,
    // and the fourth loop end raises it by 5.
    const auto repeats = m_phrase.m_numRepeats.get();
    const auto step = m_pendingStep;
    const auto start = m_phrase.m_startBpm.get();
    const auto end = m_phrase.m_endBpm.get();
    const auto increment = m_phrase.m_incBpm.get();

    // Without repeats the tempo holds until the user steps it.
    if ((int) repeats == 0 && step == 0)
        return;

    // repeats is a float compared with the integer pass count, so a fractional setting such as 2.5
    // allows a third pass.
    if (step == 0 && repeats > (float) m_phrase.pass)
    {
        ++m_phrase.pass;
        m_pendingStep = 0;
        notifyTrainerListeners();
        return;
    }

    float candidate = 0.0f;
    int counterDelta = 0;

    if (step == -1)
    {
        m_phrase.pass = 1;
        const auto current = (float) m_phrase.currentTempo;

        // Stepping back from a tempo within 1 BPM of the start, or below it, lands on the start
        // and leaves the loop counter alone; e.g. 60.5 with start 60 gives 60.
        if (std::abs (current - start) < (float) sameTempoBpm || start > m_phrase.currentTempo)
        {
            candidate = start;
        }
        else
        {
            candidate = current - increment;
            counterDelta = -1;
        }
    }
    else
    {
        // Only a tempo already at the end finishes the trainer; the step that reaches the end only
        // sets it, so the end tempo still gets its passes.
        if (std::abs (m_phrase.currentTempo - (double) end) < sameTempoBpm)
        {
            m_phrase.finished = true;
            m_pendingStep = 0;
            runEndAction();
            notifyTrainerListeners();
            return;
        }

        m_phrase.pass = 1;
        // E.g. 74.5 + 5 = 79.5 snaps to 80; 77 + 5 = 82 is clamped to 80.
        const auto next = (float) (m_phrase.currentTempo + (double) increment);
        // A step landing within a beat per minute of the end snaps to it.
        candidate = std::abs (next - end) < (float) sameTempoBpm ? end : std::min (next, end);
        counterDelta = 1;
    }

    // The clamp keeps the tempo inside start to end even if those settings changed mid-run.
    m_phrase.currentTempo = candidate < start ? start : std::min (candidate, end);
    setLoopCounter (m_transport.LooperCurrentLoop.get() + counterDelta);
    m_phrase.applyCurrentTempo();
    m_pendingStep = 0;
    notifyTrainerListeners();
}

void PlayroomController::stepKeyTrainer()
{
    const auto repeatKey = m_key.m_repeatKey.get();
    const auto step = m_pendingStep;

    // With a key repeat of 0 the key holds until a manual step.
    if (repeatKey == 0 && step == 0)
        return;

    // With an empty key list lastKey is 0 and the index check below fails, so every advance takes
    // the wrap branch.
    const auto numKeys = (int) m_key.getKeys().size();
    const auto lastKey = std::max (numKeys - 1, 0);
    bool finished = false;

    if (step == -1)
    {
        m_key.keyRepeatCount = 1;
        // Stepping back from the first key stays on it.
        m_key.keyIndex = juce::jlimit (0, lastKey, m_key.keyIndex - 1);
        m_key.applyCurrentKey();
    }
    else if (step == 0 && m_key.keyRepeatCount < repeatKey)
    {
        // E.g. repeat 2: a key's first loop end raises the count from 1 to 2, and the next one
        // moves to the following key.
        ++m_key.keyRepeatCount;
    }
    else
    {
        if (m_key.keyIndex + 1 < numKeys)
        {
            m_key.keyRepeatCount = 1;
            m_key.keyIndex = std::min (m_key.keyIndex + 1, lastKey);
        }
        else
        {
            // The sequence wraps; the pass just completed is counted before it is compared.
            const auto repeatSequence = m_key.m_repeatSequence.get();
            // E.g. repeat sequence 2 with the count starting at 1: the first wrap compares 1 and
            // only counts; the second compares 2 and finishes. A repeat of 0 never finishes.
            finished = repeatSequence != 0 && m_key.sequenceRepeatCount >= repeatSequence;
            ++m_key.sequenceRepeatCount;
            if (finished)
                m_key.finished = true;
            m_key.keyRepeatCount = 1;
            m_key.keyIndex = 0;
        }

        m_key.applyCurrentKey();
    }

    m_pendingStep = 0;
    // The loop counter shows the key's 1-based position, not a pass count.
    setLoopCounter (m_key.keyIndex + 1);
    if (finished)
        runEndAction();
    notifyTrainerListeners();
}

void PlayroomController::countLoop()
{
    const auto repeats = m_transport.LooperNumRepeats.get();

    if (repeats > 0)
    {
        // E.g. 4 repeats: the counter goes 1, 2, 3, 4, and the loop end after pass 4 runs the end
        // action, leaving the counter at 4.
        if (m_transport.LooperCurrentLoop.get() >= repeats)
            runEndAction();
        else
            setLoopCounter (m_transport.LooperCurrentLoop.get() + 1);
    }

    notifyTrainerListeners();
}

void PlayroomController::runEndAction()
{
    const auto mode = m_transport.loopMode.get();

    // Only this mode sets the paused flag, so the next Play restarts the run from the loop start.
    if (mode == TransportModel::LoopMode::DontMove)
    {
        stopAtLoopEnd();
        m_pausedAtLoopEnd = true;
        return;
    }

    // A loop that moved restarts the run through loopRegionChanged. One that cannot move stops, and
    // playing again then goes on from the loop end rather than restarting the run.
    if (! m_transport.MoveLoopRegion (true, (int) mode))
        stopAtLoopEnd();
}

void PlayroomController::stopAtLoopEnd()
{
    // Stopped first: while looping and playing the transport refuses a playhead at the loop end.
    m_transport.SetPlayState (TransportModel::PlayState::Stopped);
    // The playhead is parked at the loop end rather than left at the wrap point.
    m_transport.SetPlayheadTime (true, (double) m_transport.loopRegion.get().getEnd());
}

//==============================================================================
void PlayroomController::transportTreeLoaded (juce::ValueTree)
{
    // A newly loaded transport starts with nothing to resume.
    m_suspendedTrainer = noTrainer;
}

void PlayroomController::playStateChanged (TransportModel::PlayState state)
{
    // The flag starts true, so the first Play after construction also restarts the chosen tool
    // while looping.
    if (state != TransportModel::PlayState::Playing || ! m_pausedAtLoopEnd)
        return;

    m_pausedAtLoopEnd = false;
    if (! looping())
        return;

    // Looping is read again after the playhead move before restarting.
    playheadToLoopStart();
    if (looping())
        restartChosenTool();
}

void PlayroomController::loopRegionChanged (juce::Range<float> region)
{
    // Dragging one handle resizes the loop and keeps the run going; a loop moved or replaced starts it anew.
    const auto moved = region.getStart() != m_lastLoopRegion.getStart() && region.getEnd() != m_lastLoopRegion.getEnd();
    m_lastLoopRegion = region;

    if (moved && looping())
        restartChosenTool();
}

void PlayroomController::loopingChanged (bool isLooping)
{
    if (! isLooping)
    {
        // The trainer is switched off before its suspension is recorded, so anything its enabled
        // handler writes to the suspended trainer is overwritten.
        if (m_phrase.isEnabled())
        {
            m_phrase.setEnabled (false);
            m_suspendedTrainer = phraseTrainer;
        }
        else if (m_key.isEnabled())
        {
            m_key.setEnabled (false);
            m_suspendedTrainer = keyTrainer;
        }
        else
        {
            m_suspendedTrainer = noTrainer;
        }
        return;
    }

    // Re-enabling runs that trainer's enabled handler, which restarts it and greys its controls.
    if (m_suspendedTrainer == keyTrainer)
        m_key.setEnabled (true);
    else if (m_suspendedTrainer == phraseTrainer)
        m_phrase.setEnabled (true);

    // The playhead returns to the loop start only when some tool will count the passes.
    if ((m_phrase.isEnabled() || m_key.isEnabled() || m_transport.LooperNumRepeats.get() != 0) && looping())
        playheadToLoopStart();

    if (looping())
        restartChosenTool();
}

//==============================================================================
void PlayroomController::enableLoopCounterControls (bool enabled)
{
    if (m_loopPanel == nullptr)
        return;

    // The counter's caption, field and clear button are greyed while a trainer drives the counter.
    m_loopPanel->getRepetitionCaption().setEnabled (enabled);
    m_loopPanel->getRepetitionField().setEnabled (enabled);
    m_loopPanel->getClearButton().setEnabled (enabled);
}

void PlayroomController::phraseTrainerEnabledChanged (bool enabled)
{
    if (enabled)
    {
        // Switching the key trainer off calls back into keyTrainerEnabledChanged, which re-enables
        // the controls this trainer owns; they are greyed out again below.
        m_key.setEnabled (false);
        m_suspendedTrainer = phraseTrainer;
        if (looping())
            playheadToLoopStart();
    }
    else if (looping())
    {
        m_suspendedTrainer = noTrainer;
    }

    restartPhraseTrainer();

    enableLoopCounterControls (! enabled);
    // The tempo slider is greyed while the phrase trainer sets the tempo.
    if (m_tempoSlider != nullptr)
        m_tempoSlider->setEnabled (! enabled);
}

void PlayroomController::keyTrainerEnabledChanged (bool enabled)
{
    if (enabled)
    {
        m_phrase.setEnabled (false);
        m_suspendedTrainer = keyTrainer;
        if (looping())
            playheadToLoopStart();
    }
    else if (looping())
    {
        m_suspendedTrainer = noTrainer;
        playheadToLoopStart();
    }

    restartKeyTrainer();

    enableLoopCounterControls (! enabled);
    // The semitones slider is greyed while the key trainer is on.
    if (m_pitchPanel != nullptr)
        m_pitchPanel->getSemitonesSlider().setEnabled (! enabled);
}

void PlayroomController::phraseTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != IDs::PhraseStartBpm)
        return;

    // The model's own tree listener may come after this one; the cached value must be current.
    m_phrase.m_startBpm.forceUpdateOfCachedValue();

    // Only a start raised above the running tempo restarts, e.g. start 75 while playing 70;
    // lowering it lets the run continue.
    if (looping() && m_phrase.isEnabled() && (double) m_phrase.m_startBpm.get() > m_phrase.currentTempo)
    {
        playheadToLoopStart();
        restartPhraseTrainer();
    }
}

void PlayroomController::phraseTrainerLoaded (PhraseTrainerDataModel&)
{
    // Loading a phrase-trainer state recomputes which trainer looping would resume.
    m_suspendedTrainer = m_phrase.isEnabled() ? phraseTrainer : m_key.isEnabled() ? keyTrainer : noTrainer;
}

void PlayroomController::keyTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (! looping() || ! m_key.isEnabled())
        return;

    if (property == IDs::KeyTrainerSequence)
    {
        playheadToLoopStart();
        restartKeyTrainer();
    }
    else if (property == IDs::KeyTrainerRepeatKey)
    {
        m_key.m_repeatKey.forceUpdateOfCachedValue();
        // Lowered below the passes already played in this key: the next key starts now.
        if (m_key.keyRepeatCount > m_key.m_repeatKey.get())
            onLoopEndReached();
    }
    else if (property == IDs::KeyTrainerRepeatSequence)
    {
        m_key.m_repeatSequence.forceUpdateOfCachedValue();
        // A sequence count past the new limit triggers an immediate loop-end step.
        if (m_key.sequenceRepeatCount > m_key.m_repeatSequence.get())
            onLoopEndReached();
    }
}
