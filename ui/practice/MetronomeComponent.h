#pragma once

#include "document/MetronomeDataModel.h"
#include "models/SliderWithDataModelListener.h"
#include "models/TransportModel.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/main/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The metronome's panel in the tools panel: on/off, "On Play", the tempo display (editable while
    stopped, where the metronome clicks alone at its own tempo), a tempo stepper and the options
    window. Message thread only. */
class MetronomeComponent : public juce::Component,
                           public MetronomeDataModel::Listener,
                           public TransportModel::Listener,
                           public juce::Label::Listener
{
public:
    static constexpr float minTypedBpm = 10.0f;
    static constexpr float maxTypedBpm = 300.0f;

    MetronomeComponent (MetronomeDataModel& metronome, TransportModel& transport);
    ~MetronomeComponent() override;

    /** Opens the options window at the given screen position, or centred on the main window. */
    void ShowOptionsDialog (std::optional<juce::Point<int>> position);

    /** The tempo a typed text asks for: clamped to the stepper's range; nothing for text that is not a number. */
    static std::optional<float> parseTypedBpm (const juce::String& text);

    void lookAndFeelChanged() override;

    // MetronomeDataModel::Listener
    void metronomeTempoChanged (float bpm, float speed) override;
    void metronomeEnabledChanged (bool enabled) override;
    void metronomeAutoOnPlayChanged (bool autoOnPlay) override;
    // TransportModel::Listener
    void playStateChanged (TransportModel::PlayState state) override;
    // juce::Label::Listener
    void labelTextChanged (juce::Label* label) override;

    juce::Button& getPowerButton() noexcept { return *m_power; }
    juce::TextButton& getOnPlayButton() noexcept { return m_onPlay; }
    juce::TextButton& getOptionsButton() noexcept { return m_options; }
    juce::Label& getTempoLabel() noexcept { return m_tempoLabel; }
    juce::Slider& getStepper() noexcept { return m_stepper.getSlider(); }
    FloatingToolWindow* getOptionsWindow() noexcept { return m_optionsWindow.get(); }

private:
    void updateBpmControls();
    void updateTempoColour();

    MetronomeDataModel& m_metronome;
    TransportModel& m_transport;
    juce::GroupComponent m_group { "group", "Metronome" };
    std::unique_ptr<SvgButton> m_power;
    juce::TextButton m_onPlay { "Text" };
    juce::Label m_tempoLabel { "label", "110" };
    SliderWithDataModelListener<float> m_stepper;
    juce::TextButton m_options { "Outlined" };
    std::unique_ptr<FloatingToolWindow> m_optionsWindow;
    int m_lastPlayState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeComponent)
};
