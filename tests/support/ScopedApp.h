#pragma once

#include "app/TheApp.h"

#include <memory>

namespace testsupport
{
/** The application object for one test, which the test program does not make of its own; with its
    models registered unless the test wants to do that itself. */
struct ScopedApp
{
    explicit ScopedApp (bool registerModels = true)
    {
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<TheApp>();

        if (registerModels)
            app->registerModels();
    }

    ~ScopedApp()
    {
        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    std::unique_ptr<TheApp> app;

    JUCE_DECLARE_NON_COPYABLE (ScopedApp)
};
} // namespace testsupport
