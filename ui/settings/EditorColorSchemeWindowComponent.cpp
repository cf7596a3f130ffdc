/*
 * Hosts one theme edit panel, built for the given theme and owned here, and stretches it over the
 * whole component whenever it is resized.
 */
#include "ui/settings/EditorColorSchemeWindowComponent.h"

EditorColorSchemeWindowComponent::EditorColorSchemeWindowComponent (AppTheme& theme)
    : m_theme (theme), m_panel (std::make_unique<AppThemeEditPanel> (theme))
{
    addAndMakeVisible (*m_panel);
}

EditorColorSchemeWindowComponent::~EditorColorSchemeWindowComponent() = default;

void EditorColorSchemeWindowComponent::resized()
{
    m_panel->setBounds (getLocalBounds());
}
