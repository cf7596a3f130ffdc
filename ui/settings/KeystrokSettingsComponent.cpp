/*
 * Fills the component, less a 4-pixel margin, with a key-mapping editor over the given mappings.
 */
#include "ui/settings/KeystrokSettingsComponent.h"

KeystrokSettingsComponent::KeystrokSettingsComponent (juce::KeyPressMappingSet& mappings)
    : m_editor (mappings, true)
{
    addAndMakeVisible (m_editor);
}

void KeystrokSettingsComponent::resized()
{
    m_editor.setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));
}
