/*
 * Keeps a JSON file that mirrors what the user sees, for tests that drive the program from
 * outside. A pacing thread posts a message every 50 ms. On the message thread, update() first
 * counts gauge appearances and analysis starts, then builds the record and writes it through a
 * temporary file, so the target is replaced whole. At most one instance lives in the file-scope
 * pointer: startIfAsked makes it and stop destroys it. A weak reference lets messages that are
 * already posted skip a dump that is gone.
 */
#include "app/StateDump.h"

#include "app/TheApp.h"
#include "document/SongDocument.h"
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "ui/main/MainWindow.h"

namespace
{
// The single running record. Resetting or replacing it runs the destructor, which stops the pacing
// thread.
std::unique_ptr<StateDump> running;

// Walks every descendant depth-first and collects the gauges that are showing on screen. The walk
// goes on below a gauge, so a gauge nested in another gauge is collected too.
void collectGauges (const juce::Component& parent, std::set<const juce::Component*>& shown)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<const ProgressGaugeGuiAttachment*> (child) != nullptr && child->isShowing())
            shown.insert (child);
        collectGauges (*child, shown);
    }
}

// Depth-first search that returns the first menu bar found under the parent, or nullptr when there
// is none.
juce::MenuBarComponent* findMenuBar (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (child))
            return bar;
        if (auto* found = findMenuBar (*child))
            return found;
    }
    return nullptr;
}

// Where each menu of the menu bar is on the screen, so that a driver can click it as a user does.
juce::var menuPositions (juce::Component* window)
{
    auto* positions = new juce::DynamicObject();
    // Wrapping the new object in a var at once makes the var its owner, so it is freed with the
    // result on every path.
    const juce::var result (positions);
    // Each showing menu item is keyed by its accessibility title, and items without a handler are
    // skipped. Two items with the same title leave only the position of the later one.
    if (auto* bar = window != nullptr ? findMenuBar (*window) : nullptr)
        for (auto* item : bar->getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && item->isShowing())
            {
                const auto centre = item->getScreenBounds().getCentre();
                // The centre is in screen coordinates and is taken fresh for each record, so a
                // moved window shows up in the next record.
                positions->setProperty (handler->getTitle(), juce::Array<juce::var> { centre.x, centre.y });
            }
    return result;
}

juce::var range (juce::Range<float> r)
{
    // A range becomes a two-element array, e.g. a loop from 12.5 to 20 gives [12.5, 20].
    return juce::Array<juce::var> { r.getStart(), r.getEnd() };
}
} // namespace

void StateDump::startIfAsked (TheApp& app)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("QUAVERO_STATE_FILE", {});
    // Only an absolute path starts the record; an empty or relative value leaves it off. A second
    // call replaces the running dump with a new one.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        running = std::make_unique<StateDump> (app, juce::File (path));
}

void StateDump::stop()
{
    running.reset();
}

StateDump::StateDump (TheApp& app, juce::File target)
    : juce::Thread ("State record"), m_app (app), m_target (std::move (target)), m_self (this)
{
    // The thread starts last, after m_self exists, because run() hands that reference to every
    // message.
    startThread();
}

StateDump::~StateDump()
{
    // The thread is stopped first, waiting up to two seconds, so no new messages are posted.
    // Clearing the master afterwards makes messages already in the queue find nothing.
    stopThread (2000);
    masterReference.clear();
}

void StateDump::run()
{
    while (! threadShouldExit())
    {
        wait (50);
        // Each message carries only the weak reference. If the dump is destroyed before the
        // message runs, the message does nothing.
        juce::MessageManager::callAsync ([self = m_self]
        {
            if (auto* dump = self.get())
                dump->update();
        });
    }
}

void StateDump::update()
{
    // The watchers run before the record is built, so its counters already include the current
    // state.
    watchGauges();
    watchAnalyses();

    const auto text = juce::JSON::toString (makeRecord(), true);
    // An identical text is skipped. The clock field makes records taken at different moments
    // differ, though.
    if (text == m_lastWritten)
        return;

    // Readers poll the file: they must never see half a record.
    juce::TemporaryFile temporary (m_target);
    // m_lastWritten changes only when both the write and the replace succeed, so a failed write is
    // tried again at the next message.
    if (temporary.getFile().replaceWithText (text + "\n") && temporary.overwriteTargetFileWithTemporary())
        m_lastWritten = text;
}

void StateDump::watchGauges()
{
    std::set<const juce::Component*> shown;
    if (auto* window = m_app.getMainWindow())
        collectGauges (*window, shown);

    // A gauge counts as a new appearance only when it was absent from the previous set; a gauge
    // shown across three records counts once.
    for (const auto* gauge : shown)
        if (m_gaugesShown.count (gauge) == 0)
            ++m_gaugeAppearances;

    // The current set replaces the previous one, so a gauge that hides and then shows again counts
    // twice.
    m_gaugesShown = std::move (shown);
}

void StateDump::watchAnalyses()
{
    const auto& document = m_app.m_songDocument;
    const auto* controller = document != nullptr ? document->m_algoController.get() : nullptr;
    const bool isRunning = controller != nullptr && controller->isRunning();

    // Only the step from not running to running counts, so one analysis that runs across many
    // records adds one.
    if (isRunning && ! m_analysisWasRunning)
        ++m_analysisRuns;
    if (controller != nullptr)
        m_analysesStarted |= controller->getStarted();

    m_analysisWasRunning = isRunning;
}

juce::var StateDump::makeRecord()
{
    auto* record = new juce::DynamicObject();
    const juce::var result (record);
    const auto& transport = m_app.m_transportModel;
    const auto& document = m_app.m_songDocument;

    // Seconds from the high-resolution millisecond counter, not wall-clock time, so readers can
    // measure the time between records.
    record->setProperty ("clock", juce::Time::getMillisecondCounterHiRes() / 1000.0);
    record->setProperty ("song", document != nullptr ? document->getFile().getFullPathName() : juce::String());
    record->setProperty ("changed", document != nullptr && document->hasChangedSinceSaved());
    record->setProperty ("undo", document != nullptr ? document->m_undoManager.getUndoDescription() : juce::String());
    record->setProperty ("audioLength", m_app.m_audioModel.audioLength.get());
    // The play state is written as the integer value of its enum.
    record->setProperty ("playState", static_cast<int> (transport.playState.get()));
    record->setProperty ("playhead", transport.playheadTime.get());
    record->setProperty ("speed", m_app.m_dspModel.speed.get());
    record->setProperty ("looping", transport.isLooping.get());
    record->setProperty ("loop", range (transport.loopRegion.get()));
    // The count of entries in the beats model's timing list, written under "bars".
    record->setProperty ("bars", (int) m_app.m_beatsModel.GetBeatTimings()->size());
    record->setProperty ("key", m_app.m_chordsModel.GetRealKey());
    record->setProperty ("piano", m_app.m_pianoBarModel.m_shown.get());

    const auto* controller = document != nullptr ? document->m_algoController.get() : nullptr;
    record->setProperty ("analysing", controller != nullptr && controller->isRunning());
    record->setProperty ("analysisRuns", m_analysisRuns);
    record->setProperty ("analysesStarted", m_analysesStarted);
    record->setProperty ("gauges", (int) m_gaugesShown.size());
    record->setProperty ("gaugeAppearances", m_gaugeAppearances);

    // What a user would read in the dialog in front: its title, and the message of an alert.
    juce::String dialog;
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        dialog = modal->getDescription().isNotEmpty() ? modal->getDescription() : modal->getName();
    record->setProperty ("dialog", dialog);
    record->setProperty ("menus", menuPositions (m_app.getMainWindow()));
    return result;
}
