#include "ui/main/FloatingToolWindow.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/MainWindow.h"

FloatingToolWindow::FloatingToolWindow (const juce::String& title, const juce::String& settingsKey, juce::Component* content,
                                        std::unique_ptr<FloatingToolWindow>& ownerSlot, bool resizable, int width, int height,
                                        int minWidth, int minHeight, int maxWidth, int maxHeight, bool nativeTitleBar,
                                        std::function<void()> onClose, bool alwaysOnTop)
    : juce::DocumentWindow (title, content != nullptr ? content->findColour (AppLookAndFeel::surface0ColourId) : juce::Colours::darkgrey,
                            juce::DocumentWindow::closeButton),
      m_settingsKey (settingsKey),
      m_ownerSlot (ownerSlot),
      m_onClose (std::move (onClose))
{
    setUsingNativeTitleBar (nativeTitleBar);
    setContentOwned (content, true);
    setResizable (resizable, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (width, height);

    const auto saved = getPositionsTree()[juce::Identifier (m_settingsKey)].toString();
    if (saved.isEmpty() || ! restoreWindowStateFromString (saved))
    {
        auto* app = TheApp::getApp();
        auto* main = app != nullptr ? app->getMainWindow() : nullptr;
        centreAroundComponent (main != nullptr ? main->getContentComponent() : nullptr, getWidth(), getHeight());
    }

    setAlwaysOnTop (alwaysOnTop);
    setVisible (true);
    m_ownerSlot.reset (this);
}

FloatingToolWindow::~FloatingToolWindow()
{
    auto positions = getPositionsTree();
    positions.setProperty (juce::Identifier (m_settingsKey), getWindowStateAsString(), nullptr);

    // Deleted by someone other than the slot's owner: the slot must not delete it again.
    if (m_ownerSlot.get() == this)
        (void) m_ownerSlot.release();
}

void FloatingToolWindow::closeButtonPressed()
{
    if (m_onClose != nullptr)
        m_onClose();
    else if (m_ownerSlot.get() == this)
        m_ownerSlot.reset();
}

juce::ValueTree FloatingToolWindow::getPositionsTree()
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        return app->m_settings->m_windowPos;

    static juce::ValueTree ofThisRun ("WindowPos");
    return ofThisRun;
}
