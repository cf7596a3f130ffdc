#include "app/TheApp.h"

#include "ui/main/MainWindow.h"

TheApp::TheApp() = default;
TheApp::~TheApp() = default;

const juce::String TheApp::getApplicationName() { return applicationName; }
const juce::String TheApp::getApplicationVersion() { return applicationVersion; }

void TheApp::initialise (const juce::String&)
{
    m_mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void TheApp::shutdown()
{
    m_mainWindow.reset();
}

void TheApp::systemRequestedQuit()
{
    quit();
}

void TheApp::anotherInstanceStarted (const juce::String&) {}
