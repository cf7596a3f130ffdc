#pragma once

#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "Modify Bars in Region" window: fills the loop region with a number of equal bars,
    or re-divides it at a fixed tempo, as one undoable step. Message thread only. */
class BarEditorInLoopRegion : public juce::Component,
                              private juce::Slider::Listener
{
public:
    BarEditorInLoopRegion (int barCount, float bpm, float songAverageBpm);

    /** Opens the window for the transport's loop region; onFinished deletes it (after Ok, Cancel or close). */
    static std::unique_ptr<juce::Component> openWindow (juce::Component& owner, TransportModel& transport, BeatsDataModel& beats,
                                                        juce::UndoManager* undoManager, std::function<void()> onFinished);

    /** Rewrites the loop region's bars; false (nothing changed) when the region spans a time-signature change. */
    static bool applyToLoopRegion (TransportModel& transport, BeatsDataModel& beats, juce::UndoManager* undoManager,
                                   bool useBarCount, int barCount, float bpm);

    static inline int rememberedBarCount = 8;
    static constexpr const char* refusalText = "The current loop region includes a Time Signature change. "
                                               "Please select a region that doesn't include a Time Signature.";

    void resized() override;

    std::function<void (bool cancelled)> m_onClose;
    juce::GroupComponent m_group { "group", {} };
    juce::ToggleButton m_useFixedBpm { "use fixed bpm:" };
    juce::Slider m_bpmSlider;
    juce::ToggleButton m_useBarCount { "use number of bars:" };
    juce::Slider m_barCountSlider;
    juce::TextButton m_okButton { "Ok" }, m_cancelButton { "Cancel" };

private:
    void sliderValueChanged (juce::Slider* slider) override;

    float m_songAverageBpm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarEditorInLoopRegion)
};
