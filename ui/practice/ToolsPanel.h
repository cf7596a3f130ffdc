#pragma once

#include "ui/main/SliderOscSender.h"
#include "ui/main/TempoSlider.h"
#include "ui/main/VolumeFader.h"
#include "ui/practice/KeyTrainerComponent.h"
#include "ui/practice/LoopControlComponent.h"
#include "ui/practice/MetronomeComponent.h"
#include "ui/practice/PhraseTrainerComponent.h"
#include "ui/practice/PitchModifyComponent.h"
#include "ui/practice/PlayroomController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ChordsDataModel;
class DspDataModel;
class KeyTrainerDataModel;
class MetronomeDataModel;
class PhraseTrainerDataModel;
class TransportModel;

/** The bottom panel's practice page: one sideways-scrolling row of the practice tools. From left to
    right the speed slider above the pitch panel, the loop control, the phrase trainer above the key
    trainer, the metronome, and the song, metronome and keyboard volumes with the pan. It builds and
    owns them and the practice controller that joins them to the transport; the controller goes first
    when the panel is destroyed, since it points at the others.

    The beats and piano-bar models and the command manager come from the application; the models
    outlive the panel. Message thread only.
*/
class ToolsPanel : public juce::Component
{
public:
    ToolsPanel (DspDataModel& dsp, MetronomeDataModel& metronome, TransportModel& transport,
                PhraseTrainerDataModel& phraseTrainer, KeyTrainerDataModel& keyTrainer, ChordsDataModel& chords);
    ~ToolsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The height of the row; the panel below it stays empty. */
    static constexpr int rowHeight = 220;

    PlayroomController* getPlayroomController() const noexcept { return m_controller.get(); }

    juce::Viewport& getViewport() noexcept { return *m_viewport; }
    juce::Component& getContent() noexcept { return *m_content; }
    juce::GroupComponent& getSpeedGroup() noexcept { return m_speedGroup; }
    TempoSlider& getSpeedSlider() noexcept { return *m_speedSlider; }
    PitchModifyComponent& getPitchPanel() noexcept { return *m_pitchPanel; }
    juce::GroupComponent& getVolumeGroup() noexcept { return m_volumeGroup; }
    VolumeFader& getSongVolume() noexcept { return *m_songVolume; }
    VolumeFader& getMetronomeVolume() noexcept { return *m_metronomeVolume; }
    VolumeFader& getKeyboardVolume() noexcept { return *m_keyboardVolume; }
    SliderOscSender& getPan() noexcept { return *m_pan; }
    MetronomeComponent& getMetronome() noexcept { return m_metronome; }
    LoopControlComponent& getLoopControl() noexcept { return m_loopControl; }
    PhraseTrainerComponent& getPhraseTrainer() noexcept { return m_phraseTrainer; }
    KeyTrainerComponent& getKeyTrainer() noexcept { return m_keyTrainer; }

private:
    void buildVolumeGroup (DspDataModel& dsp, MetronomeDataModel& metronome);

    // Destroyed in reverse: the controller first, then the panels and sliders it points at.
    std::unique_ptr<juce::Viewport> m_viewport;
    std::unique_ptr<juce::Component> m_content;
    juce::GroupComponent m_speedGroup { "group", "Speed" };
    std::unique_ptr<TempoSlider> m_speedSlider;
    std::unique_ptr<PitchModifyComponent> m_pitchPanel;
    juce::GroupComponent m_volumeGroup { "grp", "Volume" };
    std::unique_ptr<VolumeFader> m_songVolume;
    std::unique_ptr<VolumeFader> m_metronomeVolume;
    std::unique_ptr<VolumeFader> m_keyboardVolume;
    std::unique_ptr<SliderOscSender> m_pan;
    juce::Label m_songCaption { {}, "song" }, m_metroCaption { {}, "metro" }, m_keybdCaption { {}, "keybd" },
        m_panCaption { {}, "pan:" };
    MetronomeComponent m_metronome;
    LoopControlComponent m_loopControl;
    PhraseTrainerComponent m_phraseTrainer;
    KeyTrainerComponent m_keyTrainer;
    std::unique_ptr<PlayroomController> m_controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolsPanel)
};
