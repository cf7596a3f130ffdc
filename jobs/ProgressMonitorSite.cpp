/*
 * Connects a host component to the pool's task events: the constructor registers the site as a
 * listener and the destructor unregisters it. Each added task whose name passes the filter gets a
 * new gauge placed in the host. Each finished task that passes the filter removes whatever gauge
 * the site currently holds. The site holds a single gauge, so a newer task's gauge replaces an
 * older one.
 */
#include "jobs/ProgressMonitorSite.h"

#include "app/TheApp.h"
#include "jobs/ProgressGaugeGuiAttachment.h"

ProgressMonitorSite::ProgressMonitorSite (std::string taskNameFilter, std::string gaugeText, juce::Component* host,
                                          ProgressMonitoredThreadPool* pool)
    : m_taskNameFilter (std::move (taskNameFilter)),
      m_gaugeText (std::move (gaugeText)),
      m_host (host),
      m_pool (pool)
{
    if (m_pool != nullptr)
        m_pool->addListener (this);
}

ProgressMonitorSite::~ProgressMonitorSite()
{
    if (m_pool != nullptr)
        m_pool->removeListener (this);

    // Dropped only after leaving the pool, so no further task event can reach the site once its
    // gauge is gone.
    m_gauge.reset();
}

ProgressMonitoredThreadPool* ProgressMonitorSite::applicationPool()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? &app->getJobPool() : nullptr;
}

bool ProgressMonitorSite::concerns (const ProgressMonitorTask& task) const
{
    return m_taskNameFilter.empty() || task.name.find (m_taskNameFilter) != std::string::npos;
}

void ProgressMonitorSite::taskAdded (std::shared_ptr<ProgressMonitorTask> task)
{
    // The enabled flag gates only new gauges; while it is false, a matching finish still hides a
    // gauge that is already shown.
    if (! m_gaugesEnabled || task == nullptr || ! concerns (*task))
        return;

    showGauge (std::make_shared<ProgressGaugeGuiAttachment> (juce::String::fromUTF8 (m_gaugeText.c_str()), task, false));
}

void ProgressMonitorSite::taskFinished (std::shared_ptr<ProgressMonitorTask> task)
{
    if (task == nullptr || ! concerns (*task))
        return;

    // The held gauge goes whichever matching task finished, so with two matching tasks running,
    // the first to finish removes the second one's gauge.
    hideGauge (m_gauge);
}

void ProgressMonitorSite::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    m_gauge = std::move (gauge);

    // Without a host the gauge is still kept, just never added to a component.
    if (m_gauge != nullptr && m_host != nullptr)
    {
        m_host->addAndMakeVisible (*m_gauge);
        m_gauge->toFront (false);
        m_gauge->setTopLeftPosition (1, 2);
    }
}

void ProgressMonitorSite::hideGauge (std::shared_ptr<GuiAttachment>)
{
    if (m_gauge != nullptr && m_host != nullptr)
        m_host->removeChildComponent (m_gauge.get());

    m_gauge.reset();
}
