/*
 * Shows one tip: ShowDialog() builds an AppTipDialog from the spec, wraps it in a
 * DialogPanelWithOkClose whose buttons carry the spec's texts, and runs it in an always-on-top
 * modal window, returning at once. The dialog's height and the content box, drawn in paint() and
 * filled in resized(), both come from contentHeight(), which depends on the text and the number of
 * detail lines. When the window closes, the modal callback reports the outcome and may record the
 * tip's suppression in the settings.
 */
#include "app/AppTipDialog.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"

namespace
{
juce::Colour themeColour (const juce::Component& component, const char* name)
{
    return component.findColour (AppLookAndFeel::getThemeColourId (name));
}
} // namespace

void setupTipTextEditor (juce::TextEditor& editor, juce::Colour textColour, float fontHeight)
{
    // Display only: no caret, menu or scrollbars, and a transparent background and borders so the
    // content box painted behind shows through.
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setPopupMenuEnabled (false);
    editor.setScrollbarsShown (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setFont (juce::Font (fontHeight, juce::Font::plain)); // before the text, which takes it
}

//==============================================================================
AppTipDialog::AppTipDialog (const AppTipSpec& spec)
    : m_spec (spec)
{
    addAndMakeVisible (m_title);
    addAndMakeVisible (m_body);
    addAndMakeVisible (m_detailsHeading);
    addAndMakeVisible (m_details);

    // The text contrasts with Surface 2, the colour of the content box, not with the dialog's
    // Surface 1 background.
    const auto textColour = themeColour (*this, "Surface 2").contrasting (0.92f);

    m_title.setColour (juce::Label::textColourId, themeColour (*this, "Control Primary"));
    m_title.setJustificationType (juce::Justification::centredLeft);
    m_title.setFont (juce::Font (22.0f, juce::Font::bold));
    m_title.setText (m_spec.title, juce::dontSendNotification);

    setupTipTextEditor (m_body, textColour, 18.0f);
    m_body.setText (m_spec.text, false);

    m_detailsHeading.setColour (juce::Label::textColourId, textColour.withAlpha ((juce::uint8) 0xE6));
    m_detailsHeading.setJustificationType (juce::Justification::centredLeft);
    m_detailsHeading.setFont (juce::Font (16.0f, juce::Font::bold));
    // An explicit heading wins; otherwise kind 0 gives "Why this matters" and any other kind
    // "Helpful details".
    m_detailsHeading.setText (m_spec.detailsHeading.isNotEmpty() ? m_spec.detailsHeading
                              : m_spec.kind == 0                 ? juce::String ("Why this matters")
                                                                 : juce::String ("Helpful details"),
                              juce::dontSendNotification);

    setupTipTextEditor (m_details, textColour, 16.0f);
    juce::StringArray dashed;
    for (const auto& line : m_spec.details)
        dashed.add ("- " + line);
    m_details.setText (dashed.joinIntoString ("\n"), false);

    // Without details the heading and list stay hidden, and resized() gives them empty bounds.
    const bool hasDetails = ! m_spec.details.isEmpty();
    m_detailsHeading.setVisible (hasDetails);
    m_details.setVisible (hasDetails);

    if (m_spec.showDontShowAgain)
        addAndMakeVisible (m_dontShowAgain);

    setSize (preferredWidth, preferredHeight (m_spec));
}

AppTipDialog::~AppTipDialog() = default;

int AppTipDialog::contentHeight (const AppTipSpec& spec)
{
    const int n = spec.details.size();
    // Example: three details with text give a list share of max(72, 42) + 38 = 110 and a text
    // share of 94, so 204; no details with text give 16 + 84 = 100.
    const int detailsShare = n == 0 ? 16 : std::max (24 * n, 42) + 38;
    const int textShare = spec.text.isNotEmpty() ? (n > 0 ? 94 : 84) : 20;
    return detailsShare + textShare;
}

int AppTipDialog::preferredHeight (const AppTipSpec& spec)
{
    // The toggle's row adds 30 to the fixed share, so the three-detail example is 298 high with
    // the toggle and 268 without.
    return (spec.showDontShowAgain ? 94 : 64) + contentHeight (spec);
}

juce::Rectangle<int> AppTipDialog::getContentBox() const
{
    auto area = getLocalBounds().reduced (18, 16);
    area.removeFromTop (30 + 10);
    return area.removeFromTop (contentHeight (m_spec));
}

void AppTipDialog::resized()
{
    auto area = getLocalBounds().reduced (18, 16);
    m_title.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);

    const auto box = area.removeFromTop (contentHeight (m_spec));
    // Inside the box, rows stack from the top: body 54, a gap of 10, the heading 18, a gap of 4,
    // then the list at 24 per line with at least 42.
    auto inner = box.reduced (16, 14);

    if (m_spec.text.isNotEmpty())
        m_body.setBounds (inner.removeFromTop (54));
    else
        m_body.setBounds ({});

    if (! m_spec.details.isEmpty())
    {
        inner.removeFromTop (10);
        m_detailsHeading.setBounds (inner.removeFromTop (18));
        inner.removeFromTop (4);
        m_details.setBounds (inner.removeFromTop (std::max (24 * m_spec.details.size(), 42)));
    }
    else
    {
        m_detailsHeading.setBounds ({});
        m_details.setBounds ({});
    }

    if (m_spec.showDontShowAgain)
    {
        area.removeFromTop (10);
        m_dontShowAgain.setBounds (area.removeFromTop (24));
    }
}

void AppTipDialog::paint (juce::Graphics& g)
{
    g.fillAll (themeColour (*this, "Surface 1"));

    const auto accent = themeColour (*this, "Control Primary");
    const int w = getWidth(), h = getHeight();
    g.setColour (accent.withAlpha ((juce::uint8) 0x8C));
    // The rule sits at y 50, just under the title row (16 to 46); on dialogs under 64 high it
    // moves up.
    g.fillRect (18, 18 + std::min (h - 32, 32), std::max (0, w - 36), 1);

    const auto box = getContentBox();
    // The gradient fill is only used while the app's own look and feel is active; any other look
    // and feel gets a flat Surface 2 fill.
    if (dynamic_cast<AppLookAndFeel*> (&getLookAndFeel()) != nullptr)
        fillSurfaceGradient (getLookAndFeel(), g, box, 1.2f);
    else
    {
        g.setColour (themeColour (*this, "Surface 2"));
        g.fillRect (box);
    }
    g.setColour (accent.withAlpha ((juce::uint8) 0x29));
    g.drawRect (box, 1);
}

//==============================================================================
juce::Component* AppTipDialog::ShowDialog (const AppTipSpec& spec, juce::Component* parent,
                                           std::function<void (const AppTipResult)> onResult)
{
    auto* dialog = new AppTipDialog (spec);
    const bool hasAction = spec.actionButtonText.isNotEmpty();

    // With an action button, Escape cancels and the confirming button shows the action text;
    // without one, the confirming button alone carries the close text.
    auto* panel = new DialogPanelWithOkClose (dialog, 12, themeColour (*dialog, "Surface 1"), hasAction);
    panel->getOkButton().setButtonText (hasAction ? spec.actionButtonText : spec.closeButtonText);
    if (hasAction)
        panel->getCancelButton().setButtonText (spec.closeButtonText);

    if (parent == nullptr)
        if (auto* app = TheApp::getApp())
            parent = app->getMainWindow();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = spec.windowTitle.isNotEmpty() ? spec.windowTitle : juce::String ("Quavero");
    options.dialogBackgroundColour = juce::Colours::lightgrey; // covered by the panel
    options.content.setOwned (panel);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto* window = options.create();
    window->setAlwaysOnTop (true);
    window->setVisible (true);

    // The callback reaches the toggle through a SafePointer and treats a dialog that is already
    // gone as the toggle being off.
    juce::Component::SafePointer<AppTipDialog> safeDialog (dialog);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeDialog, spec, onResult] (int result)
    {
        AppTipResult outcome;
        // Only a nonzero result with an action button counts as accepted; without an action,
        // closing with the single button is never acceptance.
        outcome.accepted = result != 0 && spec.actionButtonText.isNotEmpty();
        outcome.dontShowAgain = spec.showDontShowAgain && safeDialog != nullptr && safeDialog->m_dontShowAgain.getToggleState();

        // The suppression flag is written only for a named tip and only when the settings exist;
        // onResult runs either way.
        if (spec.tipName.isNotEmpty() && outcome.dontShowAgain)
            if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
                app->m_settings->m_uiState.setProperty (makeTipSuppressedKey (spec.tipName), true, nullptr);

        if (onResult)
            onResult (outcome);
    }), true);

    return window;
}
