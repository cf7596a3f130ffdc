/*
 * Shows one pool task's gauge and refreshes it from the task's atomic fields on a timer. The
 * cancel button asks the task to abort. Each tick reads the mode, the progress and the estimated
 * end, shows either the fraction or the busy bar (-1), and puts the remaining time on the bar only
 * in remaining-time mode. The label sits at the left, the button at the right and the bar between
 * them.
 */
#include "jobs/ProgressGaugeGuiAttachment.h"

#include "ui/look/AppLookAndFeel.h"

ProgressGaugeGuiAttachment::ProgressGaugeGuiAttachment (const juce::String& text, std::shared_ptr<ProgressMonitorTask> task,
                                                        bool showCancelButton, bool)
    : m_task (std::move (task))
{
    m_label.setJustificationType (juce::Justification::centred);
    m_label.setText (text, juce::dontSendNotification);

    addAndMakeVisible (m_label);
    addAndMakeVisible (m_progressBar);
    addAndMakeVisible (m_cancelButton);
    m_cancelButton.setVisible (showCancelButton);
    m_cancelButton.setWantsKeyboardFocus (false);

    m_cancelButton.onClick = [this]
    {
        // The label changes at once; the work itself stops only when its job next checks the abort
        // flag.
        m_label.setText ("Canceling...", juce::dontSendNotification);

        if (m_task != nullptr)
            m_task->requestAbort();
    };

    setAlpha (0.95f);
    setSize (defaultWidth, defaultHeight);
    startTimer (refreshIntervalMs);
}

ProgressGaugeGuiAttachment::~ProgressGaugeGuiAttachment()
{
    stopTimer();
}

//==============================================================================
void ProgressGaugeGuiAttachment::UpdateProgress()
{
    UpdateProgress (ProgressMonitorTask::steadyClockMs());
}

void ProgressGaugeGuiAttachment::UpdateProgress (int64_t nowMs)
{
    if (m_task == nullptr)
    {
        // Without a task there is nothing to read, so the bar is busy when forced and empty
        // otherwise.
        m_shownProgress = m_forceBusy ? -1.0 : 0.0;
        setBarText ({});
        return;
    }

    const auto mode = m_task->mode.load (std::memory_order_relaxed);
    const auto busy = m_forceBusy || mode == ProgressMonitorTask::modeBusy;
    m_shownProgress = busy ? -1.0 : m_task->progress.load (std::memory_order_relaxed);

    juce::String text;
    const auto end = m_task->estimatedEndMs.load (std::memory_order_relaxed);

    // A negative estimated end means no estimate is known, so no time is shown.
    if (! m_forceBusy && mode == ProgressMonitorTask::modeRemainingTime && end >= 0)
        text = remainingTimeText (end - nowMs);

    setBarText (text);
}

juce::String ProgressGaugeGuiAttachment::remainingTimeText (int64_t leftMs)
{
    // Rounded up, so the display reaches 0:00 only when the time is up.
    const auto roundedUp = juce::jmax (leftMs, (int64_t) 0) + 999;
    // e.g. 61001 ms becomes 62000, so 62 s, shown as 1:02; 0 ms gives 999, so 0:00.
    const auto seconds = roundedUp / 1000;
    const auto twoDigits = [] (int64_t n) { return juce::String (n).paddedLeft ('0', 2); };

    // Above 3599000 ms the hours are shown: 3600000 ms rounds to 3600999, which gives 1:00:00,
    // while exactly 3599000 stays 59:59.
    if (leftMs > 3599000)
        return juce::String (roundedUp / 3600000) + ":" + twoDigits ((seconds % 3600) / 60) + ":" + twoDigits (seconds % 60);

    return juce::String ((seconds % 3600) / 60) + ":" + twoDigits (seconds % 60);
}

void ProgressGaugeGuiAttachment::setBarText (const juce::String& text)
{
    // An empty text also keeps the framework from printing a percentage of its own.
    m_barText = text;
    m_progressBar.setTextToDisplay (text);
    m_progressBar.repaint();
}

//==============================================================================
void ProgressGaugeGuiAttachment::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (AppLookAndFeel::surface1ColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (AppLookAndFeel::controlPrimaryColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void ProgressGaugeGuiAttachment::resized()
{
    const auto w = juce::jmax (0, getWidth() - 6);
    const auto h = juce::jmax (0, getHeight() - 6);

    // With the default 250 by 25 size, w is 244 and h is 19, the label is 100 wide, the button is
    // 25 wide at x 222, and the bar starts at x 108 and is 109 wide.
    const auto labelWidth = juce::jmin (w, 100);
    m_label.setBounds (3, 3, labelWidth, h);

    auto rest = w - labelWidth;

    if (m_cancelButton.isVisible())
    {
        const auto buttonWidth = juce::jmin (rest, 25);
        m_cancelButton.setBounds (w - buttonWidth + 3, 3, buttonWidth, h);
        rest -= buttonWidth;
    }

    m_progressBar.setBounds (labelWidth + 8, 3, juce::jmax (0, rest - 10), h);
}
