#pragma once

#include "ui/main/ControlBarItemFactory.h"
#include "ui/main/TimeAndOverviewItem.h"

/** The strip across the top of the main window: the transport toolbar at the left, the view and
    mixing toolbar at the right and the time, tempo and key display between them. It keeps the play
    button on the transport's play state and the snap chooser on the beats model's snapping.
    Message thread only.
*/
class ControlBar : public juce::Component,
                   public TransportModel::Listener,
                   public BeatsDataModel::Listener,
                   public juce::ComboBox::Listener
{
public:
    ControlBar (DspDataModel& dsp, TransportModel& transport, BeatsDataModel& beats, ChordsDataModel& chords,
                juce::ApplicationCommandManager& commandManager);
    ~ControlBar() override;

    /** Where the two toolbars and the display go in a bar of the size. */
    struct Layout
    {
        juce::Rectangle<int> leftToolbar, rightToolbar, display;
    };
    static Layout computeLayout (int width, int height, bool iconsWithText);

    juce::Toolbar& getLeftToolbar() noexcept { return m_leftToolbar; }
    juce::Toolbar& getRightToolbar() noexcept { return m_rightToolbar; }
    TimeAndOverviewItem& getTimeDisplay() noexcept { return *m_timeDisplay; }
    juce::ComboBox* getSnapComboBox() const noexcept { return m_snapComboBox; }
    /** The item of the id in the left toolbar, else in the right one; null when neither has it. */
    juce::ToolbarItemComponent* findItem (int itemId);

    void paint (juce::Graphics&) override;
    void resized() override;

    void playStateChanged (TransportModel::PlayState state) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void snappingChanged (SnappingValue value) override;

private:
    void showCountInOptions();

    juce::ApplicationCommandManager& commandManager;
    TransportModel& transport;
    BeatsDataModel& beats;
    DspDataModel& dsp;
    juce::Toolbar m_leftToolbar;
    std::unique_ptr<TimeAndOverviewItem> m_timeDisplay;
    juce::Toolbar m_rightToolbar;
    juce::ComboBox* m_snapComboBox = nullptr;
    std::unique_ptr<ControlBarItemFactory> m_itemFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlBar)
};
