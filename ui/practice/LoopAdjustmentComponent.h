#pragma once

#include "playlists/ArrowButton2.h"
#include "ui/tracks/LoopCenterMarker.h"
#include "ui/tracks/LoopPointMarker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The "Adjust" page of the loop control: a miniature loop as a legend and twelve arrow buttons that
    run the application's loop-edge and loop-move commands. Message thread only. */
class LoopAdjustmentComponent : public juce::GroupComponent
{
public:
    struct ButtonSpec
    {
        bool pointsLeft;
        int connectedEdges;
        juce::CommandID command;
        juce::Rectangle<int> bounds;
    };
    /** Left to right and top to bottom. */
    static const std::vector<ButtonSpec>& getButtonSpecs();

    explicit LoopAdjustmentComponent (juce::ApplicationCommandManager* commandManager);
    ~LoopAdjustmentComponent() override;

    ArrowButton2& getButton (int index) noexcept { return *m_buttons[(size_t) index]; }
    int getNumButtons() const noexcept { return (int) m_buttons.size(); }

private:
    std::vector<std::unique_ptr<ArrowButton2>> m_buttons;
    std::vector<std::unique_ptr<juce::Label>> m_labels;
    std::vector<std::unique_ptr<LoopPointMarker>> m_pointMarkers;
    std::unique_ptr<LoopCenterMarker> m_centreMarker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopAdjustmentComponent)
};
