#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header of one lane in the work area's header column: shows the lane's name. It does not own
    its lane. */
class TrackHeader : public juce::Component
{
public:
    /** The name shown, the lane (may be null) and the sub-folder of the lane's label schemes (may be empty). */
    TrackHeader (const juce::String& name, juce::Component* lane, const juce::String& labelSetFolder);
    ~TrackHeader() override;

    juce::Component* getLane() const noexcept { return m_lane; }
    juce::String getHeaderName() const { return m_nameLabel.getText(); }
    const juce::String& getLabelSetFolder() const noexcept { return m_labelSetFolder; }

    /** Re-applies the marker lane's label-colour scheme to its markers (one undo step); nothing for
        a lane that is not a marker lane or has no scheme. */
    void applyLabelSet();

    /** Opens the scheme editor for the marker lane's scheme; nothing without one. */
    void editLabelSet();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label m_nameLabel;
    juce::Component* m_lane;
    juce::String m_labelSetFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeader)
};
