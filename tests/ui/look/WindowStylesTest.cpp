/*
 * Checks the application's look-and-feel on windows: how alert windows widen and shift their
 * contents, where tooltips open, how title-bar buttons are made and placed, and how the theme
 * editor panel builds rows and reverts edits. Layout results are compared with fixed numbers or
 * with the base LookAndFeel_V2 output. The snapshot test renders alerts, the theme panel and a
 * dialog title bar for two built-in themes. ThemedApp ties one loaded theme to the application's
 * look-and-feel for the length of a test and undoes that when it is destroyed.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/look/AppThemeEditPanel.h"
#include "ui/look/ColourPropertyComponent.h"
#include "ui/look/LabelPropertyComponent.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using LnF = AppLookAndFeel;

/** The application's look-and-feel holding one built-in theme, as the default for new windows. */
struct ThemedApp
{
    // Each theme name gets its own fresh themes folder, so tests do not share theme files. The
    // look-and-feel becomes the default last, so components created afterwards use the themed one.
    explicit ThemedApp (const juce::String& themeName)
    {
        theme.setThemesFolder (testsupport::freshOutputFolder ("Windows_" + themeName).getChildFile ("themes"));
        scoped.app->m_lookAndFeel.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&scoped.app->m_lookAndFeel);
    }
    // Undoes the constructor in reverse order. The body runs before the members are destroyed, so
    // the look-and-feel stops pointing at theme before theme itself goes away.
    ~ThemedApp()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        scoped.app->m_lookAndFeel.SetTheme (nullptr);
    }

    LnF& lnf() { return scoped.app->m_lookAndFeel; }

    testsupport::ScopedApp scoped;
    AppTheme theme;
};

// Counts colour rows (ColourPropertyComponent) or, with separators set, separator rows
// (LabelPropertyComponent) anywhere below the panel. The rows are not direct children of the
// PropertyPanel, so the walk goes depth-first through every child; std::function lets the lambda
// call itself.
int countRows (juce::PropertyPanel& panel, bool separators)
{
    int n = 0;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (separators ? dynamic_cast<LabelPropertyComponent*> (child) != nullptr
                           : dynamic_cast<ColourPropertyComponent*> (child) != nullptr)
                ++n;
            visit (*child);
        }
    };
    visit (panel);
    return n;
}
} // namespace

TEST (WindowStyles, AlertWideningAndShift)
{
    // Together these fix the rule: 4 px for each character beyond 55 on the longest line, capped
    // at 320. For example, 60 characters give (60 - 55) * 4 = 20, and a 135-character second line
    // gives 80 * 4 = 320, the same as 300 characters after the cap.
    EXPECT_EQ (LnF::getAlertExtraWidth (""), 0);
    EXPECT_EQ (LnF::getAlertExtraWidth (juce::String::repeatedString ("a", 55)), 0);
    EXPECT_EQ (LnF::getAlertExtraWidth (juce::String::repeatedString ("a", 60)), 20);
    EXPECT_EQ (LnF::getAlertExtraWidth ("short\n" + juce::String::repeatedString ("a", 135)), 320);
    EXPECT_EQ (LnF::getAlertExtraWidth (juce::String::repeatedString ("a", 300)), 320);

    LnF lnf;
    std::unique_ptr<juce::AlertWindow> plain (lnf.createAlertWindow ("Title", "", "OK", "", "", juce::MessageBoxIconType::NoIcon, 1, nullptr));
    // Calling the LookAndFeel_V2 version by its qualified name skips the override and gives an
    // unmodified window to measure against.
    std::unique_ptr<juce::AlertWindow> reference (lnf.juce::LookAndFeel_V2::createAlertWindow ("Title", "", "OK", "", "", juce::MessageBoxIconType::NoIcon, 1, nullptr));
    EXPECT_EQ (plain->getWidth(), reference->getWidth());
    EXPECT_TRUE (plain->isAlwaysOnTop());

    juce::TextButton* button = nullptr;
    juce::TextButton* referenceButton = nullptr;
    for (auto* c : plain->getChildren()) if (auto* b = dynamic_cast<juce::TextButton*> (c)) button = b;
    for (auto* c : reference->getChildren()) if (auto* b = dynamic_cast<juce::TextButton*> (c)) referenceButton = b;
    ASSERT_TRUE (button != nullptr && referenceButton != nullptr);
    // With an empty message the width does not change, but the button sits 20 px right of the base
    // layout and is marked as focused.
    EXPECT_EQ (button->getX(), referenceButton->getX() + 20);
    EXPECT_TRUE ((bool) button->getProperties()["HasFocus"]);

    const auto longLine = juce::String::repeatedString ("word ", 20); // 100 characters: 180 px more
    std::unique_ptr<juce::AlertWindow> withIcon (lnf.createAlertWindow ("Title", longLine, "OK", "", "", juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    juce::TextEditor* block = nullptr;
    for (auto* c : withIcon->getChildren()) if (auto* e = dynamic_cast<juce::TextEditor*> (c)) block = e;
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getX(), 120);
    std::unique_ptr<juce::AlertWindow> noIcon (lnf.createAlertWindow ("Title", longLine, "OK", "", "", juce::MessageBoxIconType::NoIcon, 1, nullptr));
    juce::TextEditor* plainBlock = nullptr;
    for (auto* c : noIcon->getChildren()) if (auto* e = dynamic_cast<juce::TextEditor*> (c)) plainBlock = e;
    ASSERT_NE (plainBlock, nullptr);
    // With an icon the message block starts at x = 120; shift is how much further right that is
    // than without an icon.
    const auto shift = 120 - plainBlock->getX();
    EXPECT_EQ (withIcon->getWidth(), noIcon->getWidth() + shift);
    // The window grows by exactly the shift, and the centres match, so it has moved left by half
    // of it.
    EXPECT_EQ (withIcon->getBounds().getCentreX(), noIcon->getBounds().getCentreX()); // centre kept (within rounding)
}

TEST (WindowStyles, TooltipBoundsStayInsideAndOpenAwayFromEdges)
{
    LnF lnf;
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const auto layout = layoutTooltipText ("Tip", juce::Colours::black);
    // Tooltip size is the text layout plus 18 px across and 8 px down, truncated to int.
    const auto w = (int) (layout.getWidth() + 18.0f), h = (int) (layout.getHeight() + 8.0f);

    // Away from edges the tip opens below-right of the point, at 24 px across and 6 px down: (100,
    // 100) gives (124, 106). Near the bottom-right it flips up-left, with its far corner 12 px
    // left of and 6 px above the point.
    EXPECT_EQ (lnf.getTooltipBounds ("Tip", { 100, 100 }, area), juce::Rectangle<int> (124, 106, w, h));
    EXPECT_EQ (lnf.getTooltipBounds ("Tip", { 700, 500 }, area), juce::Rectangle<int> (700 - (w + 12), 500 - (h + 6), w, h));

    // A long tip at the top-right corner must be squeezed inside the area and wrapped to at most
    // 418 px wide.
    const auto nearEdge = lnf.getTooltipBounds (juce::String::repeatedString ("long tip ", 30), { 799, 2 }, area);
    EXPECT_TRUE (area.contains (nearEdge));
    EXPECT_LE (nearEdge.getWidth(), 418);
}

TEST (WindowStyles, TitleBarButtons)
{
    LnF lnf;
    // 1, 2 and 4 are DocumentWindow's minimise, maximise and close flags. The value 3 combines two
    // flags and names no single button, so it yields null.
    for (const auto& [type, name] : { std::pair { 1, "minimise" }, std::pair { 2, "maximise" }, std::pair { 4, "close" } })
    {
        std::unique_ptr<juce::Button> button (lnf.createDocumentWindowButton (type));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), name);
    }
    EXPECT_EQ (lnf.createDocumentWindowButton (3), nullptr);

    juce::DocumentWindow window ("W", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setResizable (false, false);
    juce::TextButton minimise, maximise, close;
    lnf.positionDocumentWindowButtons (window, 0, 0, 400, 25, &minimise, &maximise, &close, false);
    // On the right, 30 px buttons pack from the right edge with a 1 px margin: close at 400 - 31 =
    // 369, then 339 and 309.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (369, 0, 30, 25));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (339, 0, 30, 25));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (309, 0, 30, 25));

    window.setResizable (true, false);
    // On the left they pack from x = 1, one px down, in the order close then minimise. The null
    // maximise button takes no slot.
    lnf.positionDocumentWindowButtons (window, 0, 0, 400, 25, &minimise, nullptr, &close, true);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (1, 1, 30, 25));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (31, 1, 30, 25));
}

TEST (ThemeEditPanel, RowsAndRevert)
{
    ThemedApp app ("Orange Glow");
    // Removing the font entry lets the test check that revertChanges restores it to the default UI
    // font.
    app.theme.getThemeTree().removeProperty ("UiFontName", nullptr);
    const auto playhead = app.theme.getColourValue ("Playhead").toString();

    AppThemeEditPanel panel (app.theme);
    panel.setSize (500, 1200);
    EXPECT_EQ (panel.getHeader().getTitle(), "Colors");
    EXPECT_EQ (panel.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 500, 30));
    EXPECT_EQ (countRows (panel.getPropertyPanel(), false), 26);
    EXPECT_EQ (countRows (panel.getPropertyPanel(), true), 8);
    // 26 colour rows of 25 px plus 8 separators of 20 px give 650 + 160 = 810 px of content.
    EXPECT_EQ (panel.getPropertyPanel().getTotalContentHeight(), 26 * 25 + 8 * 20);

    // Writing the theme's value reaches the look-and-feel at once, without any call on the panel.
    app.theme.getColourValue ("Playhead") = "FF00FF00";
    EXPECT_EQ (app.lnf().findColour (LnF::playheadColourId).getARGB(), 0xFF00FF00u);
    panel.revertChanges();
    EXPECT_EQ (app.theme.getColourValue ("Playhead").toString(), playhead);
    EXPECT_EQ (app.lnf().findColour (LnF::playheadColourId).getARGB(), 0xD9C6F700u);
    EXPECT_EQ (app.theme.getThemeTree()["UiFontName"].toString(), makeDefaultUiFont().toString());

    // A theme with fewer colours gets as many rows, the blank rows before the rows that exist.
    AppTheme small;
    small.setLookAndFeel (&app.lnf());
    // Removes children from the end down to index 5. The first five stay, and the indexes still to
    // visit do not shift.
    for (int i = small.getThemeTree().getNumChildren(); --i >= 5;)
        small.getThemeTree().removeChild (i, nullptr);
    AppThemeEditPanel smallPanel (small);
    EXPECT_EQ (countRows (smallPanel.getPropertyPanel(), false), 5);
    EXPECT_EQ (countRows (smallPanel.getPropertyPanel(), true), 2);
    small.setLookAndFeel (nullptr);
    // small was attached to the same look-and-feel after app.theme, so app.theme is attached again
    // before ThemedApp's destructor detaches it.
    app.scoped.app->m_lookAndFeel.SetTheme (&app.theme);
}

TEST (WindowStyles, AlertsAndThemeEditorSnapshots)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        ThemedApp app (themeName);
        // suffix strips spaces so the theme name can end each snapshot file name.
        const auto suffix = juce::String (themeName).removeCharacters (" ");
        const std::pair<juce::MessageBoxIconType, const char*> alerts[] = {
            { juce::MessageBoxIconType::QuestionIcon, "Question" }, { juce::MessageBoxIconType::WarningIcon, "Warning" },
            { juce::MessageBoxIconType::InfoIcon, "Info" }, { juce::MessageBoxIconType::NoIcon, "NoIcon" } };

        for (const auto& [icon, name] : alerts)
        {
            std::unique_ptr<juce::AlertWindow> alert (app.lnf().createAlertWindow (
                "Save Theme", "Your theme changes are currently in memory, do want to Save them?", "Save", "Don't Save", "",
                icon, 2, nullptr));
            // Putting the window on the desktop and pumping messages gives it a chance to paint
            // before the snapshot.
            alert->addToDesktop (0);
            alert->setVisible (true);
            testsupport::pumpMessagesFor (30);
            EXPECT_TRUE (testsupport::saveSnapshot (*alert, "Alert_" + juce::String (name) + "_" + suffix).existsAsFile());
        }

        AppThemeEditPanel panel (app.theme);
        panel.setSize (500, 600);
        panel.addToDesktop (0);
        panel.setVisible (true);
        testsupport::pumpMessagesFor (30);
        EXPECT_TRUE (testsupport::saveSnapshot (panel, "ThemeEditPanel_" + suffix).existsAsFile());

        juce::DocumentWindow dialog ("Theme Editor", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        // The look-and-feel draws the title bar instead of the system, so the snapshot shows the
        // themed buttons.
        dialog.setUsingNativeTitleBar (false);
        dialog.setSize (360, 120);
        dialog.setVisible (true);
        testsupport::pumpMessagesFor (30);
        EXPECT_TRUE (testsupport::saveSnapshot (dialog, "DialogTitleBar_" + suffix).existsAsFile());
    }
}
