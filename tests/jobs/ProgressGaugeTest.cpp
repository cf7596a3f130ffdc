/*
 * Tests the on-screen progress gauge and the site that hosts it, using a real
 * ProgressMonitoredThreadPool whose ControllableJob jobs run until the test releases them through
 * their Probe. The fixture adds jobs in order and keeps each job's task and probe at the same
 * index. finish() releases one job, then pumps messages until the pool has dropped its task, which
 * is the point where gauges are expected to leave. The site tests check which job names a filter
 * admits, that a newer matching job replaces the gauge, and that a destroyed site hears nothing
 * more. The gauge tests drive UpdateProgress with a fixed clock to check bar text and fraction,
 * then check layout, cancel clicks and theme painting.
 */
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "jobs/ProgressMonitorSite.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"

#include "jobs/ControllableJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace
{
using Probe = ControllableJob::Probe;

/** A component that shows the progress of its own jobs, as the lanes do. */
struct SiteComponent : juce::Component, ProgressMonitorSite
{
    // Passes itself as the host component and the pool, so gauges for matching jobs become
    // children of this component; the size leaves room for the gauge at (1, 2, 250, 25) checked
    // below.
    SiteComponent (const std::string& filter, ProgressMonitoredThreadPool& pool)
        : ProgressMonitorSite (filter, "Analyzing Beats:", this, &pool)
    {
        setSize (400, 40);
    }
};

// Looks only at the direct children of host, not deeper ones; an empty result means the host shows
// no gauge.
std::vector<GuiAttachment*> gaugesIn (const juce::Component& host)
{
    std::vector<GuiAttachment*> gauges;
    for (auto* child : host.getChildren())
        if (auto* gauge = dynamic_cast<GuiAttachment*> (child))
            gauges.push_back (gauge);
    return gauges;
}

/** The real pool, with jobs that run until the test releases them. */
class ProgressSiteTest : public ::testing::Test
{
protected:
    // Releases every job first so that none is still blocked on its probe when pool.reset() tears
    // the pool down.
    void TearDown() override
    {
        for (auto& probe : probes)
            probe->release = true;
        pool.reset();
    }

    // Each job gets its own Probe; through add() the probe lands in probes at the same index as
    // its task in tasksInOrder.
    std::shared_ptr<ProgressMonitorTask> addJob (const juce::String& name)
    {
        auto& probe = probes.emplace_back (std::make_shared<Probe>());
        return pool->AddJob (std::make_unique<ControllableJob> (name, probe));
    }

    /** Lets the job end and waits until the pool has told its listeners. */
    bool finish (size_t job)
    {
        // The task is copied out before the release so it can still be looked for after the job
        // ends; the wait succeeds only once the pool's list no longer holds it, and false means
        // the helper gave up first.
        auto task = tasksInOrder[job];
        probes[job]->release = true;
        return testsupport::pumpMessagesUntil ([&]
        {
            const auto& tasks = pool->getTasks();
            return std::find (tasks.begin(), tasks.end(), task) == tasks.end();
        }, 20000);
    }

    // Records tasks in call order, so tasksInOrder[i] and probes[i] both belong to the i-th added
    // job, which finish() relies on.
    std::shared_ptr<ProgressMonitorTask> add (const juce::String& name)
    {
        return tasksInOrder.emplace_back (addJob (name));
    }

    // Made fresh for each test and reset in TearDown while the probes still exist.
    std::unique_ptr<ProgressMonitoredThreadPool> pool = std::make_unique<ProgressMonitoredThreadPool>();
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<std::shared_ptr<ProgressMonitorTask>> tasksInOrder;
};
} // namespace

TEST_F (ProgressSiteTest, AMatchingJobShowsOneGaugeUntilItFinishes)
{
    struct Case { const char* filter; const char* job; bool shows; };
    // The cases show that filter matching is case-sensitive ("bars 1" is refused) and not a
    // whole-name match ("Bars 1" admits "Bars 12"), while an empty filter admits any job.
    const Case cases[] = { { "", "Estimate Tuning", true },
                           { "Bars", "Bars 1", true },
                           { "Bars", "bars 1", false },
                           { "Bars 1", "Bars 12", true },
                           { "Chord 1", "Bars 1", false } };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // Each case builds a fresh site before its job is added, so the gauge appears in response
        // to the pool's add.
        SiteComponent site (c.filter, *pool);
        add (c.job);

        const auto gauges = gaugesIn (site);
        // An ASSERT inside the loop ends the whole test on the first failing case; the streamed
        // text names that case.
        ASSERT_EQ (gauges.size(), c.shows ? 1u : 0u) << c.filter << " / " << c.job;

        if (c.shows)
        {
            auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (gauges.front());
            ASSERT_NE (gauge, nullptr);
            EXPECT_EQ (gauge, site.getGauge().get());
            // The site places the gauge at (1, 2) and keeps the gauge's own 250 by 25 size, which
            // FollowsItsTaskOnItsOwnTimer shows for a free-standing gauge.
            EXPECT_EQ (gauge->getBounds(), juce::Rectangle<int> (1, 2, 250, 25));
            EXPECT_EQ (site.getChildren().getLast(), gauge); // on top of the others
            EXPECT_TRUE (gauge->isVisible());
            // The cancel button stays hidden here, as it does for a gauge built with false as its
            // last argument.
            EXPECT_FALSE (gauge->m_cancelButton.isVisible());
            EXPECT_EQ (gauge->m_label.getText(), "Analyzing Beats:");
            EXPECT_EQ (gauge->m_task, tasksInOrder[i]);
        }

        // Finishing case i clears both the child and the site's handle before the next case builds
        // a new site.
        ASSERT_TRUE (finish (i));
        EXPECT_TRUE (gaugesIn (site).empty()) << c.filter << " / " << c.job;
        EXPECT_EQ (site.getGauge(), nullptr);
    }
}

TEST_F (ProgressSiteTest, ALaterJobReplacesTheGaugeAndTheFirstToFinishRemovesIt)
{
    SiteComponent site ("Bars 1", *pool);
    add ("Bars 1");
    // Held weakly so the check below can tell whether the replaced gauge was destroyed rather than
    // merely taken off the component.
    std::weak_ptr<GuiAttachment> first = site.getGauge();
    add ("Bars 1 again");

    ASSERT_EQ (gaugesIn (site).size(), 1u);
    EXPECT_TRUE (first.expired()); // the site was its only owner
    EXPECT_EQ (dynamic_cast<ProgressGaugeGuiAttachment&> (*site.getGauge()).m_task, tasksInOrder[1]);

    // Finishing the first job removes the gauge even though the shown gauge follows the second
    // job; finishing the second job afterwards finds nothing left to remove.
    ASSERT_TRUE (finish (0));
    EXPECT_TRUE (gaugesIn (site).empty());
    ASSERT_TRUE (finish (1));
    EXPECT_TRUE (gaugesIn (site).empty());
}

TEST_F (ProgressSiteTest, DisabledGaugesStillLeaveWhenAMatchingJobFinishes)
{
    SiteComponent site ("Chord 1", *pool);
    add ("Chord 1");
    ASSERT_EQ (gaugesIn (site).size(), 1u);

    // With gauges disabled, a new matching job does not replace the shown gauge, so the gauge
    // still follows task 0.
    site.m_gaugesEnabled = false;
    add ("Chord 1");
    EXPECT_EQ (dynamic_cast<ProgressGaugeGuiAttachment&> (*site.getGauge()).m_task, tasksInOrder[0]);

    // Finishing job 1, whose gauge was never shown, still removes the gauge of job 0.
    ASSERT_TRUE (finish (1));
    EXPECT_TRUE (gaugesIn (site).empty());
    EXPECT_EQ (site.getGauge(), nullptr);
}

TEST_F (ProgressSiteTest, ADestroyedSiteLeavesNoGaugeAndHearsNothingMore)
{
    juce::Component host;
    // witness is a second site with the same filter; it shows that the pool still notifies its
    // listeners after the first site is gone.
    SiteComponent witness ("Bars 1", *pool);

    // The site's memory is wiped once it is gone, so any later call from the pool would crash.
    alignas (ProgressMonitorSite) unsigned char storage[sizeof (ProgressMonitorSite)];
    // Built with placement new in raw storage so the test can run the destructor by hand and then
    // wipe the bytes. The host is a plain component, so gauges are looked for among host's
    // children.
    auto* site = new (storage) ProgressMonitorSite ("Bars 1", "Analyzing Beats:", &host, pool.get());
    add ("Bars 1");
    ASSERT_EQ (gaugesIn (host).size(), 1u);

    // Destroying the site must take its gauge off host at once, before any job ends.
    site->~ProgressMonitorSite();
    std::memset (storage, 0, sizeof (storage));
    EXPECT_TRUE (gaugesIn (host).empty());

    ASSERT_TRUE (finish (0));
    EXPECT_TRUE (gaugesIn (witness).empty()); // the pool did tell its listeners
    // A new matching job after the wipe reaches the witness but adds nothing to host, so the wiped
    // site is no longer registered with the pool.
    add ("Bars 1");
    EXPECT_EQ (gaugesIn (witness).size(), 1u);
    EXPECT_TRUE (gaugesIn (host).empty());
}

//==============================================================================
TEST (ProgressGauge, RemainingTimeIsRoundedUpToWholeSeconds)
{
    struct Case { int64_t leftMs; const char* text; };
    // Time left is rounded up to whole seconds and shown as m:ss below an hour and as h:mm:ss from
    // an hour on. For example, 59001 ms becomes 60 s and shows 1:00, 3599001 ms becomes 3600 s and
    // shows 1:00:00, and 7322500 ms becomes 7323 s and shows 2:02:03. A negative time shows 0:00.
    const Case cases[] = { { 0, "0:00" },          { -5000, "0:00" },        { 1, "0:01" },
                           { 7000, "0:07" },       { 59001, "1:00" },        { 750000, "12:30" },
                           { 3599000, "59:59" },   { 3599001, "1:00:00" },   { 7322500, "2:02:03" },
                           { 36000000, "10:00:00" } };

    auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    task->mode = ProgressMonitorTask::modeRemainingTime;
    task->progress = 0.25;
    ProgressGaugeGuiAttachment gauge ("Separating", task, true);

    // A fixed now is passed to UpdateProgress, so the time left in each case is exactly the value
    // in the table.
    const int64_t now = 1000000000;
    for (auto c : cases)
    {
        task->estimatedEndMs = now + c.leftMs;
        gauge.UpdateProgress (now);
        EXPECT_EQ (gauge.getBarText(), c.text) << c.leftMs;
        // In remaining-time mode the bar still fills to the task's fraction; only the text carries
        // the time.
        EXPECT_EQ (gauge.m_shownProgress, 0.25) << c.leftMs;
    }
}

TEST (ProgressGauge, BusyBarFractionAndText)
{
    struct Case { bool hasTask; int mode; bool forceBusy; int64_t endInMs; double shown; const char* text; };
    // An m_shownProgress of -1.0 is the busy bar. It appears in busy mode, when m_forceBusy is set
    // (even over a remaining-time task), and when forced with no task. With no task and no force
    // the bar is 0. Text appears only in remaining-time mode with an estimate; without one the bar
    // shows the fraction and no text.
    const Case cases[] = {
        { true, ProgressMonitorTask::modeFraction, false, 5000, 0.4, "" },
        { true, ProgressMonitorTask::modeBusy, false, 5000, -1.0, "" },
        { true, ProgressMonitorTask::modeRemainingTime, true, 5000, -1.0, "" },
        { true, ProgressMonitorTask::modeRemainingTime, false, -1, 0.4, "" }, // no estimate yet
        { true, ProgressMonitorTask::modeRemainingTime, false, 5000, 0.4, "0:05" },
        { false, 0, false, 0, 0.0, "" },
        { false, 0, true, 0, -1.0, "" },
    };

    const int64_t now = 1000000000;
    for (const auto& c : cases)
    {
        auto task = std::make_shared<ProgressMonitorTask> ("Bars 1");
        task->mode = c.mode;
        task->progress = 0.4;
        // A negative endInMs in the table means no estimate and is stored as -1, not as an end
        // time before now.
        task->estimatedEndMs = c.endInMs < 0 ? -1 : now + c.endInMs;

        // Each case builds its own task and gauge, and passes nullptr for the taskless cases.
        ProgressGaugeGuiAttachment gauge ("Analyzing Beats:", c.hasTask ? task : nullptr, false);
        gauge.m_forceBusy = c.forceBusy;
        gauge.UpdateProgress (now);
        EXPECT_EQ (gauge.m_shownProgress, c.shown) << c.hasTask << c.mode << c.forceBusy << c.endInMs;
        EXPECT_EQ (gauge.getBarText(), c.text) << c.hasTask << c.mode << c.forceBusy << c.endInMs;
    }
}

TEST (ProgressGauge, FollowsItsTaskOnItsOwnTimer)
{
    auto task = std::make_shared<ProgressMonitorTask> ("Chord 1");
    ProgressGaugeGuiAttachment gauge ("Analyzing Chords:", task, false);
    // No UpdateProgress call is made here: the changes below reach the gauge only through its own
    // timer, so the test pumps messages until they show.
    EXPECT_EQ (gauge.m_shownProgress, 0.0);
    EXPECT_FLOAT_EQ (gauge.getAlpha(), 242.0f / 255.0f); // the framework keeps 0.95 as a transparency of 13 in 255
    // A free-standing gauge keeps its 250 by 25 size at the origin.
    EXPECT_EQ (gauge.getBounds(), juce::Rectangle<int> (0, 0, 250, 25));

    task->progress = 0.5;
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return gauge.m_shownProgress == 0.5; }));
    task->mode = ProgressMonitorTask::modeBusy;
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return gauge.m_shownProgress == -1.0; }));
}

TEST (ProgressGauge, LayoutWithAndWithoutTheButton)
{
    ProgressGaugeGuiAttachment withButton ("Separating", nullptr, true);
    // Inside a 3-pixel margin, the 244 by 19 area holds a 100 wide label, a 5-pixel gap, the bar,
    // another 5-pixel gap and a 25 wide button: 244 - 100 - 25 - 10 leaves 109 for the bar, which
    // starts at 3 + 100 + 5 = 108.
    EXPECT_EQ (withButton.m_label.getBounds(), juce::Rectangle<int> (3, 3, 100, 19));
    EXPECT_EQ (withButton.m_progressBar.getBounds(), juce::Rectangle<int> (108, 3, 109, 19));
    EXPECT_EQ (withButton.m_cancelButton.getBounds(), juce::Rectangle<int> (222, 3, 25, 19));
    EXPECT_FALSE (withButton.m_cancelButton.getWantsKeyboardFocus());
    EXPECT_EQ (withButton.m_cancelButton.getButtonText(), "X");
    EXPECT_EQ (withButton.m_cancelButton.getTooltip(), "Abort");

    ProgressGaugeGuiAttachment withoutButton ("Analyzing Beats:", nullptr, false);
    EXPECT_EQ (withoutButton.m_progressBar.getBounds(), juce::Rectangle<int> (108, 3, 134, 19)); // 244 - 100 - 10
    EXPECT_FALSE (withoutButton.m_cancelButton.isVisible());

    // At 40 wide, the inner 34 pixels all go to the label, and the bar and button shrink to 0
    // rather than below.
    withButton.setSize (40, 25);
    EXPECT_EQ (withButton.m_label.getWidth(), 34);
    EXPECT_EQ (withButton.m_progressBar.getWidth(), 0);
    EXPECT_EQ (withButton.m_cancelButton.getWidth(), 0);

    withButton.setSize (4, 4); // nothing negative
    // At 4 by 4 the inner area would be -2 by -2, so the label keeps its origin at (3, 3) with
    // zero size.
    EXPECT_EQ (withButton.m_label.getBounds(), juce::Rectangle<int> (3, 3, 0, 0));
    EXPECT_EQ (withButton.m_progressBar.getWidth(), 0);
}

TEST (ProgressGauge, EveryCancelClickAbortsAgain)
{
    auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
    int aborts = 0;
    task->onAbort = [&aborts] { ++aborts; };
    ProgressGaugeGuiAttachment gauge ("Separating", task, true);

    gauge.m_cancelButton.triggerClick();
    // triggerClick is delivered through the message loop, so the abort count is awaited by pumping
    // messages.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return aborts == 1; }));
    EXPECT_EQ (gauge.m_label.getText(), "Canceling...");
    EXPECT_TRUE (task->isAborted());

    // The label is reset by hand so the relabel from the second click can be seen.
    gauge.m_label.setText ("Separating", juce::dontSendNotification);
    gauge.m_cancelButton.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return aborts == 2; }));
    EXPECT_EQ (gauge.m_label.getText(), "Canceling...");

    ProgressGaugeGuiAttachment taskless ("Separating", nullptr, true);
    taskless.m_cancelButton.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return taskless.m_label.getText() == "Canceling..."; }));
}

TEST (ProgressGauge, PaintsInTheThemeAndSnapshot)
{
    // Runs once per theme. Each pass loads its theme from its own fresh output folder, installs it
    // as the default look and feel, and sets the default back to nullptr before lnf goes out of
    // scope.
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("Gauge_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

        {
            auto task = std::make_shared<ProgressMonitorTask> ("Separate Tracks");
            task->mode = ProgressMonitorTask::modeRemainingTime;
            task->progress = 0.42;
            const auto now = ProgressMonitorTask::steadyClockMs();
            // 125000 ms left from the same now shows as 2:05.
            task->estimatedEndMs = now + 125000;

            ProgressGaugeGuiAttachment gauge ("Separating", task, true);
            gauge.UpdateProgress (now);
            EXPECT_EQ (gauge.getBarText(), "2:05");

            juce::Component window;
            window.setSize (270, 45);
            window.addAndMakeVisible (gauge);
            gauge.setTopLeftPosition (10, 10);
            window.addToDesktop (0);
            window.setVisible (true);
            // Pumps messages so the window on the desktop is painted before the snapshot is taken.
            testsupport::pumpMessagesFor (100);

            const auto image = gauge.createComponentSnapshot (gauge.getLocalBounds());
            // Pixel (1, 12) matches the theme's surface1 colour, while column 0 at the same height
            // does not, so the gauge's left edge is drawn in a different colour from its fill.
            EXPECT_EQ (image.getPixelAt (1, 12), lnf.findColour (AppLookAndFeel::surface1ColourId)) << themeName;
            EXPECT_NE (image.getPixelAt (0, 12), lnf.findColour (AppLookAndFeel::surface1ColourId)) << themeName;
            EXPECT_TRUE (testsupport::saveSnapshot (gauge, juce::String ("Gauge_") + juce::String (themeName).removeCharacters (" ")).existsAsFile());
            window.removeFromDesktop();
        }

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
