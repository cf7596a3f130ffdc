#pragma once

#include "jobs/GuiAttachment.h"
#include "jobs/ProgressMonitorTask.h"

#include <cstdint>
#include <memory>

/** The small gauge of one pool task: a label, a progress bar (the fraction, or the busy bar) with the
    remaining time in remaining-time mode, and an optional "X" button that aborts the task.
    It reads its task every 40 ms. Message thread only.
*/
class ProgressGaugeGuiAttachment : public GuiAttachment,
                                   private juce::Timer
{
public:
    static constexpr int defaultWidth = 250;
    static constexpr int defaultHeight = 25;
    static constexpr int refreshIntervalMs = 40;

    /** The last flag changes nothing. */
    ProgressGaugeGuiAttachment (const juce::String& text, std::shared_ptr<ProgressMonitorTask> task,
                                bool showCancelButton, bool unused = false);
    ~ProgressGaugeGuiAttachment() override;

    /** Refreshes the bar and its text from the task; owners call it right after changing m_forceBusy. */
    void UpdateProgress();

    /** The same, at a steady-clock time in milliseconds (the time base of the task's estimate). */
    void UpdateProgress (int64_t nowMs);

    /** The remaining time as shown, rounded up to whole seconds: "m:ss", or "h:mm:ss" above 59:59. */
    static juce::String remainingTimeText (int64_t leftMs);

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    std::shared_ptr<ProgressMonitorTask> m_task;
    double m_shownProgress = 0.0; // a fraction, or -1 for the busy bar
    bool m_forceBusy = false;     // set by owners: busy bar and no time, whatever the task's mode
    juce::Label m_label;
    juce::ProgressBar m_progressBar { m_shownProgress };
    juce::TextButton m_cancelButton { "X", "Abort" };

    /** The text the bar shows now (the framework keeps it to itself). */
    const juce::String& getBarText() const noexcept { return m_barText; }

private:
    void timerCallback() override { UpdateProgress(); }
    void setBarText (const juce::String& text);

    juce::String m_barText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressGaugeGuiAttachment)
};
