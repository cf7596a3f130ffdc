#include "jobs/Analyzers.h"

#include "app/TheApp.h"

void Analyzers::SetAlgorithmsIdle (bool idle)
{
    algorithmsIdle = idle;
    refreshCommandStates();
}

void Analyzers::refreshCommandStates()
{
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}
