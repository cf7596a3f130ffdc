#pragma once

#include <juce_core/juce_core.h>

/** The controller of one analysis run of a song: runs the enabled analyses one after another on the
    job pool and writes their results into the song's models.

    So far it holds whether its run is in progress; the analyses join it later. Message thread only.
*/
class AlgoController
{
public:
    AlgoController() = default;

    bool isRunning() const noexcept { return m_running; }

    /** Marked by the run itself as it starts and ends. */
    void setRunning (bool running) noexcept { m_running = running; }

private:
    bool m_running = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgoController)
};
