/*
 * Builds and keeps the application's tool windows. The constructor sets up the dialog window,
 * takes the content, restores the state stored under the position key or places the window, and
 * shows it. It then puts the window into the owner slot and may hook a key forwarder to the main
 * window. Closing by button or Escape runs onClose and then empties the slot, which deletes the
 * window. The destructor stores the state back and lets go of the slot only if the slot still
 * holds this window.
 */
#include "ui/main/FloatingToolWindow.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/MainWindow.h"

namespace
{
// The base dialog window needs its background before the content is set. So the colour is looked
// up on the content when there is one, else on the default look and feel.
juce::Colour surfaceColourOf (const juce::Component* content)
{
    constexpr auto id = AppLookAndFeel::surface2ColourId;
    return content != nullptr ? content->findColour (id) : juce::LookAndFeel::getDefaultLookAndFeel().findColour (id);
}
} // namespace

FloatingToolWindow::FloatingToolWindow (const juce::String& title, const juce::String& positionKey, juce::Component* content,
                                        std::unique_ptr<FloatingToolWindow>* ownerSlot, bool resizable, int width, int height,
                                        int minWidth, int minHeight, int maxWidth, int maxHeight, bool nativeTitleBar,
                                        std::function<void()> onClose, bool alwaysOnTop, bool forwardKeysToMainWindow,
                                        const juce::Point<int>* initialPosition)
    : juce::DialogWindow (title, surfaceColourOf (content), true, true, 1.0f),
      m_positionKey (positionKey),
      m_ownerSlot (ownerSlot),
      m_onClose (std::move (onClose))
{
    jassert (ownerSlot != nullptr);

    setUsingNativeTitleBar (nativeTitleBar);
    setResizable (resizable, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // False: the window keeps its own size rather than following the content's size.
    setContentOwned (content, false);

    // An empty key reads nothing, so such a window always takes its default placement.
    const auto saved = m_positionKey.isNotEmpty() ? getPositionsTree()[juce::Identifier (m_positionKey)].toString() : juce::String();

    // A state that does not parse places the window as if there were none.
    if (saved.isEmpty() || ! restoreWindowStateFromString (saved))
    {
        if (initialPosition != nullptr)
        {
            setBounds (initialPosition->x, initialPosition->y, width, height);
        }
        else
        {
            auto* app = TheApp::getApp();
            auto* main = app != nullptr ? app->getMainWindow() : nullptr;
            // With no application, main window or content, the framework centres the window on the
            // display.
            centreAroundComponent (main != nullptr ? main->getContentComponent() : nullptr, width, height);
        }
    }

    if (alwaysOnTop)
        setAlwaysOnTop (true);
    setVisible (true);

    if (m_ownerSlot != nullptr)
        m_ownerSlot->reset (this); // deletes the window the slot held, which stores its state

    if (forwardKeysToMainWindow)
    {
        // The main window hears the application's shortcuts through the command manager's key mappings.
        auto* app = TheApp::getApp();
        juce::Array<juce::KeyListener*> listeners;
        if (app != nullptr)
            if (auto* mappings = app->m_commandManager.getKeyMappings())
                listeners.add (mappings);

        m_keyForwarder.setTarget (app != nullptr ? app->getMainWindow() : nullptr, listeners);
        addKeyListener (&m_keyForwarder);
    }
}

FloatingToolWindow::~FloatingToolWindow()
{
    removeKeyListener (&m_keyForwarder);

    if (m_positionKey.isNotEmpty())
        getPositionsTree().setProperty (juce::Identifier (m_positionKey), getWindowStateAsString(), nullptr);

    // Deleted by someone other than the slot: the slot must not delete it again.
    if (m_ownerSlot != nullptr && m_ownerSlot->get() == this)
        (void) m_ownerSlot->release();
}

void FloatingToolWindow::closeButtonPressed()
{
    if (m_onClose != nullptr)
        m_onClose();

    // Only the slot's own window deletes itself here, and nothing may touch members after this
    // line.
    if (m_ownerSlot != nullptr && m_ownerSlot->get() == this)
        m_ownerSlot->reset(); // deletes this window
}

bool FloatingToolWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

void FloatingToolWindow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
    juce::DialogWindow::paint (g);
}

juce::ValueTree FloatingToolWindow::getPositionsTree()
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        return app->m_settings->m_windowPos;

    // Lives for the whole run, so positions survive closing and reopening a window but are not
    // kept in any settings.
    static juce::ValueTree ofThisRun ("WindowPos");
    return ofThisRun;
}
