#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

class TheApp;

/** For end-to-end tests that drive the real program from outside: while the environment variable
    "QUAVERO_STATE_FILE" names a file, the running program keeps a small JSON record of what a user
    sees there (the song, the playhead, speed and loop, whether analyses run, the progress gauges on
    screen, the open dialog). It only reads; every change still comes from the window's own commands.
    Message thread only, apart from its own pacing thread. */
class StateDump : private juce::Thread
{
public:
    /** Starts the record when the environment asks for it; stop() ends it. */
    static void startIfAsked (TheApp& app);
    static void stop();

    StateDump (TheApp& app, juce::File target);
    ~StateDump() override;

    /** The record as it stands now. */
    juce::var makeRecord();

private:
    /** Asks the message thread for a record every 50 ms: through messages rather than a timer, since
        the framework holds every timer back while a dialog runs its own loop from one. */
    void run() override;
    void update();
    void watchGauges();
    void watchAnalyses();

    TheApp& m_app;
    juce::File m_target;
    juce::String m_lastWritten;

    // What the gauges and analyses did between two records: a short gauge must not go unseen.
    std::set<const juce::Component*> m_gaugesShown;
    int m_gaugeAppearances = 0;
    bool m_analysisWasRunning = false;
    int m_analysisRuns = 0;
    int m_analysesStarted = 0;

    juce::WeakReference<StateDump>::Master masterReference;
    friend class juce::WeakReference<StateDump>;
    juce::WeakReference<StateDump> m_self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateDump)
};
