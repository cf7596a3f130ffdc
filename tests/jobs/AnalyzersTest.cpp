/*
 * Checks that Analyzers::SetAlgorithmsIdle sets its flag at once but refreshes the application's
 * command list later on the message thread, once for each call, even when the value does not
 * change.
 */
#include "jobs/Analyzers.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct CommandRefreshes : juce::ApplicationCommandManagerListener
{
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override { ++count; }
    int count = 0;
};
} // namespace

TEST (Analyzers, EveryIdleReportRefreshesTheCommandsLaterEvenWithoutAChange)
{
    testsupport::ScopedApp scoped;
    CommandRefreshes refreshes;
    scoped.app->m_commandManager.addListener (&refreshes);

    Analyzers::SetAlgorithmsIdle (false);
    EXPECT_FALSE (Analyzers::algorithmsIdle);
    EXPECT_EQ (refreshes.count, 0); // asynchronous
    // The count goes to 1 after false, then to 2 and 3 after two calls with true.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return refreshes.count == 1; }));

    for (int i = 0; i < 2; ++i)
    {
        Analyzers::SetAlgorithmsIdle (true);
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return refreshes.count == 2 + i; }));
    }

    EXPECT_TRUE (Analyzers::algorithmsIdle);
    // Removed before refreshes is destroyed, so the manager holds no pointer to it afterwards.
    scoped.app->m_commandManager.removeListener (&refreshes);
}
