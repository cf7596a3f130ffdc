/*
 * Drives one song's analyses as bit flags: m_pending holds what is left, m_started what has a job
 * in flight, and RunPendingAlgorithms starts whatever has its prerequisites cleared. Each
 * asynchronous job reports through a weak-referenced callback to an on… handler. The handler
 * checks acceptsResults, stores the result in the models, clears its bit with done and calls
 * RunPendingAlgorithms again. Key and meter are computed synchronously inside that loop. When both
 * sets are empty, endRun reports idle and, for a run without undo, later clears the document's
 * undo history and changed flag.
 */
#include "jobs/AlgoController.h"

#include "analysis/beats/ApplyDetectedBeats.h"
#include "analysis/chords/TuningEstimatorJob.h"
#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "jobs/Analyzers.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/ChordNames.h"
#include "models/KeyEstimation.h"

#include <cmath>
#include <iostream>

namespace
{
// Gives the fallback when the app or its settings object is not there.
juce::var setting (const juce::Identifier& key, const juce::var& fallback)
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr)
        return fallback;

    return app->m_settings->m_appSettings.getProperty (key, fallback);
}

/** A usable tuning: an estimate that found nothing arrives as 440 Hz, but never trust a 0 Hz one. */
bool isUsableReference (double hz) noexcept
{
    return std::isfinite (hz) && hz > 0.0;
}
} // namespace

AlgoController::AlgoController (juce::FileBasedDocument* document, juce::UndoManager* documentUndoManager, bool withUndo,
                                Hooks hooks)
    : m_document (document),
      m_documentUndoManager (documentUndoManager),
      m_hooks (std::move (hooks)),
      m_undoManager (withUndo ? documentUndoManager : nullptr),
      m_setDocNotDirtyTimer ([this] { markDocumentUnchanged(); })
{
    // Looked up once by name; the raw pointers are kept for the controller's lifetime.
    auto& models = TheApp::getApp()->m_models;
    m_chordsModel = models.Get<ChordsDataModel> ("Chords");
    m_beatsModel = models.Get<BeatsDataModel> ("Bars");
    m_audioModel = models.Get<AudioDataModel> ("Audio");

    // until the program has a section analysis, the chain goes on without it
    if (! m_hooks.startSections)
        m_pending &= ~sections;
}

AlgoController::~AlgoController()
{
    // The timer's lambda captures this, so it must not fire after destruction.
    m_setDocNotDirtyTimer.stopTimer();
}

std::unique_ptr<AlgoController> AlgoController::runAllAlgorithms (juce::FileBasedDocument* document,
                                                                  juce::UndoManager* documentUndoManager,
                                                                  bool userRequest, Hooks hooks)
{
    // The transaction is begun before the controller records anything, so a user's run groups its
    // results under it. An automatic run records nothing because the controller then gets a null
    // undo manager.
    if (userRequest && documentUndoManager != nullptr)
        documentUndoManager->beginNewTransaction ("Run All Algorithms");

    auto controller = std::make_unique<AlgoController> (document, documentUndoManager, userRequest, std::move (hooks));
    controller->Start();
    return controller;
}

void AlgoController::Start()
{
    // A second Start on a running controller does nothing, so no analysis is launched twice.
    if (m_running)
        return;

    Analyzers::SetAlgorithmsIdle (false);
    m_running = true;
    RunPendingAlgorithms();
}

//==============================================================================
void AlgoController::RunPendingAlgorithms()
{
    // Reached when every bit is done or after AbortProcessing. The running flag and the global
    // idle state make the run end only once.
    if (m_pending == 0)
    {
        if (m_running && ! Analyzers::algorithmsIdle)
            endRun();
        return;
    }

    // The returned pointer is discarded; the audio model is asked for the mono audio before any
    // analysis that uses it is started.
    if ((m_pending & (tuning | beats | chords | sections)) != 0)
        monoAudio();

    // Due means pending with no job in flight. The started bit keeps a re-entry from launching a
    // second job for the same analysis.
    auto due = [this] (int analysis) { return (m_pending & analysis) != 0 && (m_started & analysis) == 0; };

    // Tuning and then beats each return at once, and nothing else starts until their callbacks
    // clear their bits. Chords and sections therefore always see this run's reference frequency
    // and beat times.
    if (due (tuning))
    {
        m_started |= tuning;
        computeTuning();
        return;
    }

    if (due (beats))
    {
        m_started |= beats;
        computeBeats();
        return;
    }

    // Chords and sections each wait only for beats and may both be started in one pass. Key waits
    // for chords.
    if (due (chords) && (m_pending & beats) == 0)
    {
        m_started |= chords;
        computeChords();
    }

    if (due (key) && (m_pending & chords) == 0)
        computeKey (m_chordsModel->GetChordsTree());

    if (due (sections) && (m_pending & beats) == 0)
    {
        m_started |= sections;
        computeSections();
    }

    // Meter needs beats, chords and sections all finished. Without a section hook the constructor
    // has already cleared sections, so meter waits only for the other two.
    if (due (timeSignature) && (m_pending & (beats | chords | sections)) == 0)
        computeTimeSignature();

    // While a chords or sections job is still in flight this pass just returns, and that job's
    // callback comes back here.
    if (m_pending == 0 && m_started == 0)
        endRun();
}

void AlgoController::endRun()
{
    m_running = false;
    Analyzers::SetAlgorithmsIdle (true);

    if (m_hooks.updateLaneControls)
        m_hooks.updateLaneControls();

    // Without undo, the timer calls markDocumentUnchanged after notDirtyDelayMs (300 ms).
    if (m_undoManager == nullptr)
        m_setDocNotDirtyTimer.startTimer (notDirtyDelayMs);
}

void AlgoController::markDocumentUnchanged()
{
    if (m_undoManager != nullptr)
        return;

    m_setDocNotDirtyTimer.stopTimer();

    // Clearing the history and the changed flag keeps an automatic analysis from leaving the
    // document marked as edited.
    if (m_documentUndoManager != nullptr)
        m_documentUndoManager->clearUndoHistory();

    if (m_document != nullptr)
        m_document->setChangedFlag (false);
}

void AlgoController::AbortProcessing()
{
    std::cout << "AlgoController::AbortProcessing ()" << std::endl;
    // Clearing pending makes acceptsResults false for every later callback. The run is not ended
    // here; the next RunPendingAlgorithms ends it through its empty-pending branch.
    m_pending = 0;
    m_aborted = true;
}

std::shared_ptr<const std::vector<double>> AlgoController::monoAudio()
{
    return m_audioModel->GetMonoAudio11k();
}

//==============================================================================
void AlgoController::computeTuning()
{
    // 11025 is the sample rate of the mono audio passed with it. The weak reference makes a
    // callback for a destroyed controller do nothing.
    auto job = std::make_unique<TuningEstimatorJob> (TuningEstimatorJob::defaultName, monoAudio(), 11025,
                                                     [weak = juce::WeakReference<AlgoController> (this)] (double hz, double deviation,
                                                                                                         TuningEstimator::CallbackStatus status)
                                                     {
                                                         if (auto* controller = weak.get())
                                                             controller->onTuning (hz, deviation, status);
                                                     });
    TheApp::getApp()->getJobPool().AddJob (std::move (job));
}

void AlgoController::computeBeats()
{
    std::shared_ptr<juce::PositionableAudioSource> source = m_audioModel->primarySource;
    // The callback's tree and float are ignored; onBeats reads the beat times it keeps back from
    // the beats model.
    BarDetectorTask::Start (monoAudio(), std::move (source), {}, m_beatJobOption, {},
                            [weak = juce::WeakReference<AlgoController> (this)] (juce::ValueTree, std::shared_ptr<std::vector<double>> beatTimes,
                                                                                float, BarDetectorTask::CallbackStatus status)
                            {
                                if (auto* controller = weak.get())
                                    controller->onBeats (std::move (beatTimes), status);
                            });
}

void AlgoController::computeChords()
{
    // "Best" is used when no chord model is set. The job gets the beat times and tuning found
    // earlier in this run.
    const auto modelName = setting (IDs::ChordModel, "Best").toString().toStdString();
    // The undo manager is captured when the job starts and handed back with its result.
    ChordEstimatorTask::Start (monoAudio(), {}, m_chordJobOption, modelName, m_beatTimes, {}, (float) m_referenceFrequency,
                               m_tuningDeviation,
                               [weak = juce::WeakReference<AlgoController> (this), undo = m_undoManager] (const juce::ValueTree& chordsTree,
                                                                                                         ChordEstimatorTask::CallbackStatus status)
                               {
                                   if (auto* controller = weak.get())
                                       controller->onChords (chordsTree, status, undo);
                               });
}

void AlgoController::computeSections()
{
    SectionsRequest request { monoAudio(), m_beatTimes, m_averageBpm, m_referenceFrequency, m_tuningDeviation, m_undoManager };
    m_hooks.startSections (request, [weak = juce::WeakReference<AlgoController> (this)] (juce::ValueTree sectionsInfo, int status)
                           {
                               if (auto* controller = weak.get())
                                   controller->onSections (std::move (sectionsInfo), status);
                           });
}

void AlgoController::computeTimeSignature()
{
    m_started |= timeSignature;

    const auto signatures = TheApp::getApp()->m_timeSignatureModel.GetTimeSignatures();

    // Candidates 3 and 4 are applied only with chords, at least one time signature in the model
    // and two or more beat times. Otherwise the bars chosen with candidate 4 in onBeats stay. This
    // writes through the document's undo manager whatever the run's undo setting.
    if (m_chordsTree.getNumChildren() > 0 && ! signatures.empty() && m_beatTimes != nullptr && m_beatTimes->size() >= 2)
    {
        const int32_t candidates[] { 3, 4 };
        ApplyDetectedBeats (*m_beatTimes, std::begin (candidates), std::end (candidates), &m_chordsTree, m_sectionsInfo,
                            m_documentUndoManager);
    }

    done (timeSignature);

    if (m_hooks.tidySectionLanes)
        m_hooks.tidySectionLanes();

    if (m_hooks.simplifyChordLane)
        m_hooks.simplifyChordLane();

    // Chord tidying is on by default and needs both the setting and the hook.
    if ((bool) setting (IDs::AutoTidyChords, true) && m_hooks.tidyChordLane)
        m_hooks.tidyChordLane();
}

void AlgoController::computeKey (const juce::ValueTree& chordMarkers)
{
    auto name = juce::String (keyIndexToName (estimateKeyFromChords (chordMarkers)));
    m_keyName = name.toStdString();
    m_chordsModel->SetKey (name, false, false, m_undoManager);
    done (key);
}

int AlgoController::pitchCorrectionCents (float estimatedTuningHz)
{
    // n is the note number on the MIDI scale, where 57 is 220 Hz at A = 440. c is its fractional
    // part in cents, folded into [-50, 50). For 430 Hz: n = 68.602, c = 60.2, folded to -39.8,
    // rounded to -40, returned as 40.
    const float n = 57.0f + 12.0f * std::log2 (estimatedTuningHz / 220.0f);
    // The 0.00001 makes an n a hair below a whole number count as that number, giving a tiny
    // negative c.
    float c = (n - std::trunc (n + 0.00001f)) * 100.0f;
    if (c >= 50.0f)
        c -= 100.0f;

    const auto w = (int) std::nearbyint (c);
    // Deviations under 4 cents count as in tune and get no correction.
    return std::abs (w) < 4 ? 0 : -w;
}

//==============================================================================
void AlgoController::onTuning (double referenceHz, double deviation, TuningEstimator::CallbackStatus status)
{
    // Cancelled results, and any result after an abort or the end of the run, are logged and
    // dropped. Any other status that is not finished returns silently.
    if (status == TuningEstimator::CallbackStatus::cancelled || ! acceptsResults())
    {
        std::cout << "AlgoController: TuningEsitmator callback detected an abort..." << std::endl;
        return;
    }

    if (status != TuningEstimator::CallbackStatus::finished)
        return;

    if (! isUsableReference (referenceHz))
    {
        std::cerr << "ERROR: AlgoController: unusable tuning estimate " << referenceHz << " Hz; 440 Hz is used" << std::endl;
        referenceHz = 440.0;
        deviation = 0.0;
    }

    m_referenceFrequency = referenceHz;
    m_tuningDeviation = (float) deviation;
    done (tuning);

    m_chordsModel->SetEstimatedTuning ((float) referenceHz, (float) deviation, m_undoManager);

    // The correction uses the tuning the model now holds, set just above, not the callback's raw
    // value.
    if ((bool) setting (IDs::AutoPitchNewSongs, true))
        TheApp::getApp()->m_dspModel.SetTuning (0, 0, pitchCorrectionCents (m_chordsModel->GetEstimatedTuning()));

    RunPendingAlgorithms();
}

void AlgoController::onBeats (std::shared_ptr<std::vector<double>> beatTimes, BarDetectorTask::CallbackStatus status)
{
    if (status == BarDetectorTask::CallbackStatus::aborted || ! acceptsResults())
        return;

    // A failed beat detection ends the whole run, since chords, sections, key and meter all wait
    // on beats.
    if (status == BarDetectorTask::CallbackStatus::failed)
    {
        endRun();
        return;
    }

    if (status != BarDetectorTask::CallbackStatus::finished)
        return;

    static const std::vector<double> none;
    const int32_t candidates[] { 4 };
    // A first choice of bars with candidate 4 only and no chords tree. A null result is applied as
    // an empty list of beats.
    ApplyDetectedBeats (beatTimes != nullptr ? *beatTimes : none, std::begin (candidates), std::end (candidates), nullptr,
                        juce::ValueTree(), m_documentUndoManager);

    m_beatTimes = m_beatsModel->GetBeatTimes();
    m_beatsModel->StoreBeatTimingsInTree();
    m_averageBpm = m_beatsModel->GetAvgBpm();
    done (beats);
    RunPendingAlgorithms();
}

void AlgoController::onChords (const juce::ValueTree& chordsTree, ChordEstimatorTask::CallbackStatus status, juce::UndoManager* undo)
{
    if (status == ChordEstimatorTask::CallbackStatus::cancelled || ! acceptsResults())
        return;

    if (status == ChordEstimatorTask::CallbackStatus::failed)
    {
        endRun();
        return;
    }

    if (status != ChordEstimatorTask::CallbackStatus::finished)
        return;

    // The tree is coloured before a copy goes to the model, and m_chordsTree is kept for the meter
    // step.
    m_chordsTree = chordsTree;
    if (m_hooks.colourChordMarkers)
        m_hooks.colourChordMarkers (m_chordsTree);

    m_chordsModel->SetChords (m_chordsTree.createCopy(), undo);

    // When key is no longer pending, it is derived again here from the new chords; otherwise
    // RunPendingAlgorithms derives it once the chords bit is cleared.
    if ((m_pending & key) == 0)
        computeKey (m_chordsTree);

    done (chords);
    RunPendingAlgorithms();
}

void AlgoController::onSections (juce::ValueTree sectionsInfo, int status)
{
    // Status numbers as in SectionsCallback: 2 is dropped, 3 ends the run, and only 1 keeps the
    // sections for the meter step.
    if (status == 2 || ! acceptsResults())
        return;

    if (status == 3)
    {
        endRun();
        return;
    }

    if (status != 1)
        return;

    m_sectionsInfo = std::move (sectionsInfo);
    done (sections);
    RunPendingAlgorithms();
}
