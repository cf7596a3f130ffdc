#include "app/TheApp.h"

#include "jobs/ProgressMonitoredThreadPool.h"
#include "ui/main/MainWindow.h"

TheApp::TheApp()
    : m_jobPool (std::make_unique<ProgressMonitoredThreadPool>())
{
}

TheApp::~TheApp() = default;

TheApp* TheApp::getApp()
{
    return dynamic_cast<TheApp*> (juce::JUCEApplicationBase::getInstance());
}

const juce::String TheApp::getApplicationName() { return applicationName; }
const juce::String TheApp::getApplicationVersion() { return applicationVersion; }

void TheApp::initialise (const juce::String&)
{
    m_mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void TheApp::shutdown()
{
    if (m_jobPool->getNumJobs() > 0)
        m_jobPool->StopAllJobs ({});

    m_mainWindow.reset();
}

void TheApp::systemRequestedQuit()
{
    quit();
}

void TheApp::anotherInstanceStarted (const juce::String&) {}
