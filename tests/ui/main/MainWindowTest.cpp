#include "ui/main/MainWindow.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

TEST (MainWindow, OpensOnTheDisplayAndDrawsSomething)
{
    MainWindow window ("Quavero 5");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return window.isOnDesktop() && window.isShowing(); }));
    EXPECT_EQ (window.getName(), "Quavero 5");

    auto* content = window.getContentComponent();
    ASSERT_NE (content, nullptr);
    testsupport::saveSnapshot (*content, "MainWindow");

    const auto image = content->createComponentSnapshot (content->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 2u) << "the window is blank";
}

TEST (MainWindow, FollowsTheOpenGLSettingAtOnce)
{
    MainWindow window ("Quavero 5");
    window.setVisible (false); // never drawn, so no GL context is made on the test display

    juce::ValueTree settings ("AppSettings");
    window.followSettings (settings);
    EXPECT_FALSE (window.isUsingOpenGL());

    settings.setProperty ("UseOpenGL", true, nullptr);
    EXPECT_TRUE (window.isUsingOpenGL());
    settings.setProperty ("Other", true, nullptr);
    EXPECT_TRUE (window.isUsingOpenGL());
    settings.setProperty ("UseOpenGL", false, nullptr);
    EXPECT_FALSE (window.isUsingOpenGL());
}
