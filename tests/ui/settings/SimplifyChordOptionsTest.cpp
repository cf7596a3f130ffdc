/*
 * Tests the Simplify Chords options dialog: which level is on when it opens, and how the apply
 * button's text depends on the chosen level and bass toggle compared with the starting ones. It
 * also checks what the callback receives for each way of closing. OptionsDialog wraps one open
 * dialog and records every callback answer as a (result, level, bass) tuple. On destruction it
 * exits any modal state and pumps messages until the window is gone, so no dialog carries over
 * into the next test.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/settings/SimplifyChordOptions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The options dialog on screen, with what its callback received. */
struct OptionsDialog
{
    OptionsDialog (int level, bool showBass)
    {
        // The level is an int cast to the enum, so out-of-range values such as -1 and 7 can be
        // tried; each callback call appends one answer.
        window = SimplifyChordOptions::ShowDialog (static_cast<Chords::SimplifyChordsTo> (level), showBass,
                                                   [this] (int result, Chords::SimplifyChordsTo chosen, bool bass)
                                                   { answers.push_back ({ result, (int) chosen, bass }); });
        panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
        options = dynamic_cast<SimplifyChordOptions*> (&panel->getContent());
    }

    ~OptionsDialog()
    {
        if (window != nullptr)
            window->exitModalState (0);
        testsupport::pumpMessagesUntil ([this] { return window == nullptr; });
    }

    juce::String applyText() const { return panel->getOkButton().getButtonText(); }
    // Sync notification updates the apply text before the next check reads it.
    void choose (int level) const { options->getChoice (level).setToggleState (true, juce::sendNotificationSync); }
    void showBass (bool on) const { options->getShowBassToggle().setToggleState (on, juce::sendNotificationSync); }

    /** Closes with a click on a button and waits for the answer. */
    std::tuple<int, int, bool> closeWith (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! answers.empty() && window == nullptr; }));
        // Returns (-1, -1, false) when no answer arrived, so a timed-out wait shows as a mismatch
        // instead of reading an empty vector.
        return answers.empty() ? std::make_tuple (-1, -1, false) : answers.front();
    }

    juce::Component::SafePointer<juce::DialogWindow> window;
    DialogPanelWithOkClose* panel = nullptr;
    SimplifyChordOptions* options = nullptr;
    std::vector<std::tuple<int, int, bool>> answers;
};
} // namespace

TEST (SimplifyChordOptions, OpensWithTheLevelClampedAndSimplifyAll)
{
    // Pairs of (level given, choice expected on): -1 clamps to 0, 1 stays 1, and 7 clamps to the
    // highest level, 3.
    for (auto [level, on] : { std::pair { -1, 0 }, std::pair { 1, 1 }, std::pair { 7, 3 } })
    {
        OptionsDialog d (level, false);
        ASSERT_NE (d.options, nullptr);
        for (int i = 0; i < SimplifyChordOptions::numLevels; ++i)
            EXPECT_EQ (d.options->getChoice (i).getToggleState(), i == on) << level;
        EXPECT_EQ (d.applyText(), "Simplify All");
        EXPECT_EQ (d.panel->getCancelButton().getButtonText(), "Close");
        EXPECT_EQ (d.window->getName(), "Simplify Chords");
        EXPECT_EQ (d.options->getWidth(), 220);
        EXPECT_EQ (d.options->getShowBassToggle().getBounds(), juce::Rectangle<int> (12, 141, 190, 25));
    }
}

TEST (SimplifyChordOptions, ApplyButtonAsksForAnalysisWhenMoreDetailIsWanted)
{
    // Starting at level 1 with bass shown, only a higher level asks for analysis; a lower level or
    // hiding the bass only simplifies.
    OptionsDialog d (1, true);
    d.choose (2);
    EXPECT_EQ (d.applyText(), "Re-analyze");
    d.choose (1);
    EXPECT_EQ (d.applyText(), "Simplify All");
    d.choose (0);
    EXPECT_EQ (d.applyText(), "Simplify All");
    d.showBass (false);
    EXPECT_EQ (d.applyText(), "Simplify All") << "less detail only simplifies";

    // Starting at level 2 without bass, turning the bass on asks for analysis; once level 3 is
    // chosen, toggling the bass back makes no difference.
    OptionsDialog e (2, false);
    e.showBass (true);
    EXPECT_EQ (e.applyText(), "Re-analyze");
    e.showBass (false);
    EXPECT_EQ (e.applyText(), "Simplify All");
    e.choose (3);
    e.showBass (true);
    e.showBass (false);
    EXPECT_EQ (e.applyText(), "Re-analyze") << "the higher level still needs the analysis";
}

TEST (SimplifyChordOptions, EveryWayOfClosingAnswersWithTheChoices)
{
    {
        OptionsDialog d (2, false);
        d.choose (3);
        d.showBass (true);
        // Ok gives result 1 with the chosen level and bass; Close gives 0 but still carries the
        // choices.
        EXPECT_EQ (d.closeWith (d.panel->getOkButton()), std::make_tuple (1, 3, true)) << "Re-analyze";
    }
    {
        OptionsDialog d (3, true);
        d.choose (0);
        EXPECT_EQ (d.closeWith (d.panel->getCancelButton()), std::make_tuple (0, 0, true)) << "Close";
    }
    {
        OptionsDialog d (1, true);
        // Escape gives result 0 and carries the starting choices, since nothing was changed.
        d.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! d.answers.empty() && d.window == nullptr; }));
        ASSERT_EQ (d.answers.size(), 1u);
        EXPECT_EQ (d.answers.front(), std::make_tuple (0, 1, true)) << "Escape";
    }
}

TEST (SimplifyChordOptions, SimplifyChordOptionsSnapshot)
{
    AppTheme theme;
    // The theme is loaded from a fresh folder, so the snapshot does not depend on files left by
    // earlier runs.
    theme.setThemesFolder (testsupport::freshOutputFolder ("SimplifyChordOptionsSnapshot").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        OptionsDialog d (1, false);
        d.choose (2);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (*d.window, "SimplifyChordOptions_SeventhsReanalyze").existsAsFile());
    }
    // The default is reset only after the dialog's scope has closed it, while lnf still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
