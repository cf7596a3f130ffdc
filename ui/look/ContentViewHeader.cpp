/*
 * Paints a header bar: the title in the on-primary colour over a darkened primary colour.
 */
#include "ui/look/ContentViewHeader.h"

#include "ui/look/AppLookAndFeel.h"

ContentViewHeader::ContentViewHeader (const juce::String& t)
    : title (t)
{
}

void ContentViewHeader::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::controlPrimaryColourId).darker (0.4f));
    g.setColour (findColour (AppLookAndFeel::onPrimaryColourId));
    g.setFont (juce::Font (18.0f, juce::Font::plain));
    // The title is inset 20 pixels on each side and centred vertically, with an ellipsis when too
    // long.
    g.drawText (title, 20, 0, getWidth() - 40, getHeight(), juce::Justification::centredLeft, true);
}
