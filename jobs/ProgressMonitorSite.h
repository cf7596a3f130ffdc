#pragma once

#include "jobs/GuiAttachment.h"
#include "jobs/ProgressMonitoredThreadPool.h"

#include <memory>
#include <string>

/** Mix-in of a component that shows the progress of its own pool jobs in place.

    The site listens to the pool and picks the tasks whose name contains its filter (every task when
    the filter is empty): each one it is told of gets a gauge in the host component, replacing the one
    shown, and the first of them to finish takes whatever gauge is shown away. Derived components
    override `showGauge`, `hideGauge` or `taskAdded` to add their own reaction. Message thread only.
*/
class ProgressMonitorSite : public ProgressMonitoredThreadPool::Listener
{
public:
    /** Registers with the pool when one is given; the host is the component the gauges appear in. */
    ProgressMonitorSite (std::string taskNameFilter, std::string gaugeText, juce::Component* host,
                         ProgressMonitoredThreadPool* pool);

    /** Leaves the pool, then drops the gauge (which leaves the host when this was its last owner). */
    ~ProgressMonitorSite() override;

    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override;
    void taskFinished (std::shared_ptr<ProgressMonitorTask> task) override;

    /** Makes the gauge the site's own, dropping the previous one, and puts it on top of the host at (1, 2). */
    virtual void showGauge (std::shared_ptr<GuiAttachment> gauge);

    /** Takes the site's gauge out of the host and drops it; the argument is not used here. */
    virtual void hideGauge (std::shared_ptr<GuiAttachment> gauge);

    /** Whether the task's name contains the filter (case-sensitive; an empty filter takes every task). */
    bool concerns (const ProgressMonitorTask& task) const;

    /** The application's pool, or null without an application object. */
    static ProgressMonitoredThreadPool* applicationPool();

    const std::string& getTaskNameFilter() const noexcept { return m_taskNameFilter; }
    const std::shared_ptr<GuiAttachment>& getGauge() const noexcept { return m_gauge; }

    //==============================================================================
    std::string m_taskNameFilter;
    std::string m_gaugeText;
    juce::Component* m_host;
    std::shared_ptr<GuiAttachment> m_gauge;
    bool m_gaugesEnabled = true; // while false, added tasks get no gauge
    ProgressMonitoredThreadPool* m_pool;

private:
    JUCE_DECLARE_NON_COPYABLE (ProgressMonitorSite)
};
