#include "ui/practice/CountInOptionsPopup.h"

#include "document/MetronomeDataModel.h"

CountInOptionsPopup::CountInOptionsPopup (MetronomeDataModel& metronome)
    : juce::PopupMenu::CustomComponent (false),
      m_metronome (metronome)
{
    addAndMakeVisible (m_label);
    m_numBars.setTooltip ("The number of bars to count-in before playing");
    addAndMakeVisible (m_numBars);
    m_numBars.setValue (m_metronome.getCountInBars(), juce::sendNotificationAsync);
    // The metronome model stores the count and writes it to the settings.
    m_numBars.onValueChange = [this] { m_metronome.setCountInBars (juce::roundToInt (m_numBars.getValue())); };
}

CountInOptionsPopup::~CountInOptionsPopup() = default;

void CountInOptionsPopup::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 260;
    idealHeight = 34;
}

void CountInOptionsPopup::resized()
{
    auto area = getLocalBounds().reduced (4, 4);
    m_numBars.setBounds (area.removeFromRight (90));
    m_label.setBounds (area);
}
