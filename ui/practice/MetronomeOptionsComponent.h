#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MetronomeAudioSource;
class MetronomeDataModel;

/** The "Metronome Options" content: clicks per beat and the sound of the first beat, the other beats
    and the subdivision clicks. Choices go straight to the model, which keeps them in the settings. */
class MetronomeOptionsComponent : public juce::Component
{
public:
    static constexpr int contentWidth = 220;
    static constexpr int contentHeight = 192;

    /** The sounds offered are those of the source; without one, the built-in clicks. */
    MetronomeOptionsComponent (MetronomeDataModel& metronome, const MetronomeAudioSource* source);
    ~MetronomeOptionsComponent() override;

    /** Selects the model's current choices. */
    void showModelChoices (juce::NotificationType notification);

    /** A not editable box with centred-left text that takes no keyboard focus. */
    static void makeSoundChoiceBox (juce::ComboBox& box);
    /** "None" (id 1), then every click sound, its number + 1 as the id. */
    static void fillSoundChoices (juce::ComboBox& box, const MetronomeAudioSource* source);

    juce::ComboBox& getSubdivisionsBox() noexcept { return m_subdivisions; }
    juce::ComboBox& getSoundBox (int slot) noexcept { return m_sounds[(size_t) juce::jlimit (1, 3, slot) - 1]; }

private:
    MetronomeDataModel& m_metronome;
    juce::ComboBox m_subdivisions;
    juce::GroupComponent m_group { "grp", "Sounds" };
    std::array<juce::ComboBox, 3> m_sounds;
    juce::Label m_subdivisionsCaption { "label", "Subdivisions:" };
    std::array<juce::Label, 3> m_soundCaptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeOptionsComponent)
};
