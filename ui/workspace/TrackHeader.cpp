#include "ui/workspace/TrackHeader.h"

#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/tracks/MarkerTrack.h"

TrackHeader::TrackHeader (const juce::String& name, juce::Component* lane, const juce::String& labelSetFolder)
    : m_lane (lane),
      m_labelSetFolder (labelSetFolder)
{
    setName (name);
    m_nameLabel.setText (name, juce::dontSendNotification);
    m_nameLabel.setEditable (false);
    m_nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_nameLabel);
    lookAndFeelChanged();
}

TrackHeader::~TrackHeader() = default;

void TrackHeader::lookAndFeelChanged()
{
    m_nameLabel.setColour (juce::Label::textColourId, findColour (AppLookAndFeel::onSurfaceColourId));
}

void TrackHeader::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
}

void TrackHeader::resized()
{
    m_nameLabel.setBounds (getLocalBounds().reduced (2, 0));
}

void TrackHeader::applyLabelSet()
{
    if (auto* lane = dynamic_cast<MarkerTrack*> (m_lane))
        if (auto labelSet = lane->getLabelSet())
            labelSet->ApplySchemeToTrack (lane);
}

void TrackHeader::editLabelSet()
{
    if (auto* lane = dynamic_cast<MarkerTrack*> (m_lane))
        if (auto labelSet = lane->getLabelSet())
            MarkerLabelSetEditor::ShowModalState (getHeaderName() + " Label-Color Scheme Editor", labelSet, lane, this,
                                                  {}, nullptr, m_labelSetFolder);
}
