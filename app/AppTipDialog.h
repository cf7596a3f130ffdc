#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What one tip says and offers. */
struct AppTipSpec
{
    int kind = 1; // 0: the detail list is "Why this matters", else "Helpful details"
    juce::String tipName; // also names the tip's suppression flag
    juce::String windowTitle = "Quavero";
    juce::String title;
    juce::String text;
    juce::String detailsHeading; // empty: the heading of the kind
    juce::StringArray details;
    juce::String actionButtonText; // empty: no action button
    juce::String closeButtonText = "Got it";
    bool showDontShowAgain = true;
};

/** How a tip was closed. */
struct AppTipResult
{
    bool accepted = false;      // closed with the action button
    bool dontShowAgain = false; // the toggle was on (never without the toggle)
};

/** Prepares a read-only, borderless, word-wrapped editor for tip text. */
void setupTipTextEditor (juce::TextEditor& editor, juce::Colour textColour, float fontHeight);

/** A one-off hint in a small always-on-top modal dialog: title, body, an optional dashed list of
    details and a "Don't show this tip again" toggle. Message thread only. */
class AppTipDialog : public juce::Component
{
public:
    explicit AppTipDialog (const AppTipSpec& spec);
    ~AppTipDialog() override;

    /** Shows the tip centred on the parent (null: the main window) and returns at once; onResult runs
        when the dialog closes. Returns the dialog's window, which deletes itself when dismissed. */
    static juce::Component* ShowDialog (const AppTipSpec& spec, juce::Component* parent,
                                        std::function<void (const AppTipResult)> onResult);

    /** The dialog's height for the spec; its width is always preferredWidth. */
    static int preferredHeight (const AppTipSpec& spec);
    static constexpr int preferredWidth = 500;

    void paint (juce::Graphics&) override;
    void resized() override;

    const AppTipSpec m_spec;
    juce::Label m_title;
    juce::TextEditor m_body;
    juce::Label m_detailsHeading;
    juce::TextEditor m_details;
    juce::ToggleButton m_dontShowAgain { "Don't show this tip again" };

private:
    /** The box's height: the dialog's height without the toggle's share. */
    static int contentHeight (const AppTipSpec& spec);
    juce::Rectangle<int> getContentBox() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTipDialog)
};
