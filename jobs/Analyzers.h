#pragma once

/**
    Whether analysis is running, for the commands that must not start while it does: the analysis
    controller's chain (algorithmsIdle) and each single re-analysis (the computing flags).

    No instance: static flags for the whole program run, not tied to a song. Message thread only.
*/
class Analyzers
{
public:
    /** Stores whether the chain is idle and asks the command manager to refresh the command states
        (asynchronously), also when the value does not change. */
    static void SetAlgorithmsIdle (bool idle);

    /** Asks the application's command manager to refresh every command's state, later. */
    static void refreshCommandStates();

    static inline bool algorithmsIdle = true;
    static inline bool computingSections = false;
    static inline bool computingChords = false;
    static inline bool computingBeats = false;
    static inline bool computingKey = false;

    Analyzers() = delete;
};
