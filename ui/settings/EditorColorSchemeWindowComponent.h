#pragma once

#include "ui/look/AppThemeEditPanel.h"

#include <memory>

class AppTheme;

/** The content of the theme editor window: the theme's edit panel, filling it. */
class EditorColorSchemeWindowComponent : public juce::Component
{
public:
    explicit EditorColorSchemeWindowComponent (AppTheme& theme);
    ~EditorColorSchemeWindowComponent() override;

    AppThemeEditPanel& getEditPanel() noexcept { return *m_panel; }

    void resized() override;

private:
    AppTheme& m_theme;
    std::unique_ptr<AppThemeEditPanel> m_panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorColorSchemeWindowComponent)
};
