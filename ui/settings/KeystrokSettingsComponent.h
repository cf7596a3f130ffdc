#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The "Key Commands" page: the framework's key-mapping editor over the application's mappings, with
    its reset button. Edits go straight into the mappings; the settings dialog decides what stays. */
class KeystrokSettingsComponent : public juce::Component
{
public:
    explicit KeystrokSettingsComponent (juce::KeyPressMappingSet& mappings);

    juce::KeyMappingEditorComponent& getEditor() noexcept { return m_editor; }

    void resized() override;

private:
    juce::KeyMappingEditorComponent m_editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeystrokSettingsComponent)
};
