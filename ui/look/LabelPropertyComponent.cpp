/*
 * Shows a property-panel row whose whole area is one label, drawn with its own look-and-feel,
 * which paints no separate property name. The colours come from the application's look-and-feel
 * through appColour and are applied again on every look-and-feel change. A highlighted row takes
 * the primary control colours; any other row gets fully transparent label text and the plain
 * property colours.
 */
#include "ui/look/LabelPropertyComponent.h"

#include "app/TheApp.h"

namespace
{
/** The application look-and-feel's colour, opaque black when it has none. */
juce::Colour appColour (int id)
{
    auto* app = TheApp::getApp();
    // A missing app and an unset colour both give opaque black.
    if (app == nullptr || ! app->m_lookAndFeel.isColourSpecified (id))
        return juce::Colours::black;
    return app->m_lookAndFeel.findColour (id);
}
} // namespace

LabelPropertyComponent::LabelPropertyComponent (const juce::String& name, int rowHeight, bool isHighlighted,
                                                const juce::Font& font)
    : juce::PropertyComponent (name, rowHeight), highlighted (isHighlighted), label ({}, name)
{
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (font);
    addAndMakeVisible (label);
    setLookAndFeel (&labelLookAndFeel);
    applyColours();
}

LabelPropertyComponent::~LabelPropertyComponent()
{
    // Detaches labelLookAndFeel before the members, that look-and-feel among them, are destroyed
    // after this body.
    setLookAndFeel (nullptr);
}

void LabelPropertyComponent::resized()
{
    label.setBounds (getLocalBounds());
}

void LabelPropertyComponent::lookAndFeelChanged()
{
    applyColours();
}

void LabelPropertyComponent::applyColours()
{
    using PC = juce::PropertyComponent;

    if (highlighted)
    {
        label.setColour (juce::Label::textColourId, appColour (AppLookAndFeel::onPrimaryColourId));
        labelLookAndFeel.setColour (PC::backgroundColourId, appColour (AppLookAndFeel::controlPrimaryColourId));
        labelLookAndFeel.setColour (PC::labelTextColourId, appColour (AppLookAndFeel::onPrimaryColourId));
    }
    else
    {
        label.setColour (juce::Label::textColourId, juce::Colour (0x00000000));
        labelLookAndFeel.setColour (PC::backgroundColourId, appColour (PC::backgroundColourId));
        labelLookAndFeel.setColour (PC::labelTextColourId, appColour (PC::labelTextColourId));
    }

    repaint();
}
