#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ButtonToolbarItemComponent;
class ComboBoxToolbarItem;
class DspDataModel;
struct ControlBarItemInfo;

/** Makes everything that can stand on the control bar's two toolbars: the icon buttons bound to
    their commands, the logo, the snap chooser, the master volume with its meters, the speed slider
    and the pitch shift. The control bar says which of its toolbars it fills before asking for the
    defaults. Message thread only. */
class ControlBarItemFactory : public juce::ToolbarItemFactory
{
public:
    ControlBarItemFactory (juce::ApplicationCommandManager& commandManager, DspDataModel& dsp);
    ~ControlBarItemFactory() override;

    enum ItemIds
    {
        saveId = 3,
        logoId = 8,
        playId = 9,
        playFromLastId = 10,
        beginId = 11,
        previousSectionId = 12,
        nextSectionId = 13,
        previousBarId = 14,
        nextBarId = 15,
        loopId = 16,
        snapId = 17,
        masterVolumeId = 18,
        tempoId = 19,
        pitchId = 20,
        sidePanelId = 21,
        bottomPanelId = 22,
        spacebarId = 23,
        waveformViewId = 24,
        mixerViewId = 25,
        countInId = 28,
        gridId = 29,
        countInOptionsId = 30
    };

    /** 0 for the left toolbar, 1 for the right one. */
    void setToolbarIndex (int index) noexcept { m_toolbarIndex = index; }

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    /** The snap chooser's texts; each item id is the snapping value + 1. */
    static void addSnapChoices (juce::ComboBox& box);

    /** How much darker a button's normal icon is drawn than its toggled one. */
    static float dimAmountFor (int itemId, bool hasToggledIcon) noexcept;

private:
    ButtonToolbarItemComponent* createButton (const ControlBarItemInfo& info);
    ComboBoxToolbarItem* createSnapItem();

    juce::ApplicationCommandManager& m_commandManager;
    DspDataModel& m_dsp;
    int m_toolbarIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlBarItemFactory)
};
