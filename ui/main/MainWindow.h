#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

/** The single top-level window; closing it quits the application. */
class MainWindow : public juce::DocumentWindow,
                   private juce::ValueTree::Listener
{
public:
    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void closeButtonPressed() override;

    /** Restores a saved window state ("MainWindowPosition"), or centres the window when there is none. */
    void placeWindow (const juce::String& savedPosition);

    /** Renders the window through OpenGL ("UseOpenGL") or the software renderer. */
    void setUsingOpenGL (bool shouldUseOpenGL);
    bool isUsingOpenGL() const noexcept { return m_openGL.getTargetComponent() != nullptr; }

    /** Follows "UseOpenGL" of the settings tree from now on, so that the settings page switches the
        renderer at once. */
    void followSettings (juce::ValueTree appSettings);

    static constexpr int minimumWidth = 500, minimumHeight = 400;
    static constexpr int initialWidth = 1280, initialHeight = 720;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::OpenGLContext m_openGL;
    juce::ValueTree m_appSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
