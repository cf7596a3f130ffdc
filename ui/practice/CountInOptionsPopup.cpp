/*
 * Edits the count-in length inside a popup menu: a caption and a text-only slider from 1 to 8
 * bars, whose changes go straight to the metronome model. The placement of both comes from a
 * static function of the popup's size.
 */
#include "ui/practice/CountInOptionsPopup.h"

#include "document/MetronomeDataModel.h"
#include "ui/look/AppLookAndFeel.h"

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
    idealWidth = 225;
    idealHeight = 60;
}

CountInOptionsPopup::Layout CountInOptionsPopup::computeLayout (int width, int height)
{
    // Shrinks to nothing rather than going negative in a small popup.
    const auto available = juce::jmax (0, height - 20);
    // At the ideal height of 60, 40 pixels are available: 8 above and a 24-pixel row. At height
    // 30, 10 are available: 8 above and a 2-pixel row.
    const auto top = juce::jmin (8, available);
    const auto row = juce::jmin (24, available - top);
    const auto textWidth = juce::jmax (0, width - 20);
    const auto labelWidth = juce::jmin (150, textWidth);
    // At width 225 the text area is 205 wide: the caption gets 150, and the field gets min(80, 55)
    // = 55 at x 160.
    return { { 10, 10 + top, labelWidth, row }, { 10 + labelWidth, 10 + top, juce::jmin (80, textWidth - labelWidth), row } };
}

void CountInOptionsPopup::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight());
    m_label.setBounds (layout.label);
    m_numBars.setBounds (layout.slider);
}

void CountInOptionsPopup::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::onPrimaryColourId));
}
