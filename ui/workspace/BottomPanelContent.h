#pragma once

#include "ui/practice/ToolsPanel.h"
#include "ui/workspace/AnalyzersPanel.h"
#include "ui/workspace/MixPanel.h"
#include "ui/workspace/QvTabbedComponent.h"

#include <functional>

/** The tabbed area under the work area: the practice tools, the stems mixer and the analysis controls.
    It remembers the active tab across runs. */
class BottomPanelContent : public QvTabbedComponent
{
public:
    explicit BottomPanelContent (DspDataModel& dsp);
    ~BottomPanelContent() override;

    void resized() override;
    void currentTabChanged (int index, const juce::String& name) override;

    std::function<void (int, const juce::String&)> onTabChanged;

    ToolsPanel tools;
    MixPanel mixer;
    AnalyzersPanel analyzers;

    static constexpr int analyzersTab = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomPanelContent)
};
