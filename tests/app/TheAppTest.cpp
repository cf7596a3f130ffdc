#include "app/TheApp.h"

#include "jobs/ProgressMonitoredThreadPool.h"

#include <gtest/gtest.h>

TEST (TheApp, IsReachableWhileItLivesAndOwnsTheJobPool)
{
    EXPECT_EQ (TheApp::getApp(), nullptr);
    {
        TheApp app;
        ASSERT_EQ (TheApp::getApp(), &app);
        EXPECT_EQ (app.getJobPool().getNumJobs(), 0);
        EXPECT_TRUE (app.getJobPool().getTasks().empty());
    }
    EXPECT_EQ (TheApp::getApp(), nullptr);
}
