#include "ui/main/MainWindow.h"

#include "models/Identifiers.h"

#include <BinaryData.h>

namespace
{
/** Placeholder content until the main component exists: the app's mark on its background. */
class EmptyMainComponent : public juce::Component
{
public:
    EmptyMainComponent()
        : m_logo (juce::Drawable::createFromImageData (BinaryData::quavero_svg, BinaryData::quavero_svgSize))
    {
        setSize (1024, 640);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1f2a36));
        if (m_logo != nullptr)
            m_logo->drawWithin (g, getLocalBounds().withSizeKeepingCentre (128, 128).toFloat(),
                                juce::RectanglePlacement::centred, 1.0f);
    }

private:
    std::unique_ptr<juce::Drawable> m_logo;
};
} // namespace

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff1f2a36), juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new EmptyMainComponent(), true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, 10000, 10000);

    // The main display's user area, at most the initial size.
    auto size = juce::Rectangle<int> (initialWidth, initialHeight);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = size.getIntersection (display->userArea.withZeroOrigin());
    setSize (juce::jmax (minimumWidth, size.getWidth()), juce::jmax (minimumHeight, size.getHeight()));

    placeWindow ({});
    setVisible (true);
}

MainWindow::~MainWindow()
{
    m_appSettings.removeListener (this);
    m_openGL.detach();
}

void MainWindow::setUsingOpenGL (bool shouldUseOpenGL)
{
    if (shouldUseOpenGL == isUsingOpenGL())
        return;

    if (shouldUseOpenGL)
        m_openGL.attachTo (*this);
    else
        m_openGL.detach();
}

void MainWindow::followSettings (juce::ValueTree appSettings)
{
    m_appSettings.removeListener (this);
    m_appSettings = appSettings;
    m_appSettings.addListener (this);
}

void MainWindow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == m_appSettings && property == IDs::UseOpenGL)
        setUsingOpenGL (tree[property]);
}

void MainWindow::placeWindow (const juce::String& savedPosition)
{
    if (savedPosition.isEmpty() || ! restoreWindowStateFromString (savedPosition))
        centreWithSize (getWidth(), getHeight());
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
