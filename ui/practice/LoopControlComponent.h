#pragma once

#include "document/PhraseTrainerDataModel.h"
#include "models/TransportModel.h"
#include "ui/main/SliderWithOnlyTextField.h"
#include "ui/practice/LoopAdjustmentComponent.h"

#include <array>
#include <memory>

/** How often the loop plays and where it moves afterwards ("At end"), and buttons that adjust the
    loop's edges ("Adjust"). Every value lives in the transport model. Message thread only. */
class LoopControlComponent : public juce::Component,
                             public TransportModel::Listener,
                             public PhraseTrainerDataModel::Listener,
                             public juce::Button::Listener
{
public:
    /** The arrow buttons run their commands through the command manager (none: they do nothing). */
    LoopControlComponent (PhraseTrainerDataModel& phraseModel, TransportModel& transport,
                          juce::ApplicationCommandManager* commandManager);
    ~LoopControlComponent() override;

    /** The mode toggle of a loop mode (0..4). */
    juce::ToggleButton& getModeButton (int mode) noexcept { return *m_modes[(size_t) mode]; }
    juce::Label& getRepetitionCaption() noexcept { return m_caption; }
    juce::Slider& getRepetitionField() noexcept { return m_numTimes; }
    juce::Slider& getBeatCountField() noexcept { return m_numBeats; }
    juce::Slider& getPercentField() noexcept { return m_percent; }
    juce::TextButton& getClearButton() noexcept { return m_clear; }
    juce::TabbedComponent& getPages() noexcept { return m_pages; }
    LoopAdjustmentComponent& getAdjustPage() noexcept { return m_adjust; }

    void loopModeChanged (TransportModel::LoopMode mode) override;
    void buttonClicked (juce::Button* button) override;

private:
    PhraseTrainerDataModel& m_phrase;
    TransportModel& m_transport;

    juce::GroupComponent m_atEnd { "group", "At end move loop:" };
    std::array<std::unique_ptr<juce::ToggleButton>, 5> m_modes;
    LoopAdjustmentComponent m_adjust;
    juce::GroupComponent m_group { "group", "Loop Control" };
    juce::Label m_caption { "label", "Num times:" };
    SliderWithOnlyTextField m_numTimes { "numTimes", 0, 20 };
    juce::TextButton m_clear { "Outlined" };
    SliderWithOnlyTextField m_numBeats { "numBeats", 1, 20 };
    SliderWithOnlyTextField m_percent { "percent", 10, 100 };
    juce::TabbedComponent m_pages { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopControlComponent)
};
