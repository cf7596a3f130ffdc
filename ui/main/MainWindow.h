#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

/** The single top-level window; closing it quits the application. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void closeButtonPressed() override;

    /** Restores a saved window state ("MainWindowPosition"), or centres the window when there is none. */
    void placeWindow (const juce::String& savedPosition);

    /** Renders the window through OpenGL ("UseOpenGL") or the software renderer. */
    void setUsingOpenGL (bool shouldUseOpenGL);
    bool isUsingOpenGL() const noexcept { return m_openGL.isAttached(); }

    static constexpr int minimumWidth = 500, minimumHeight = 400;
    static constexpr int initialWidth = 1280, initialHeight = 720;

private:
    juce::OpenGLContext m_openGL;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
