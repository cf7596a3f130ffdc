#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control bar's pitch shift: a read-only display of octaves, semitones and cents and two
    buttons that shift by one semitone, written straight into the DSP model's tree. Message thread only. */
class PitchChangeControl : public juce::Component,
                           private juce::ValueTree::Listener
{
public:
    /** Semitones the buttons reach either way, the range the pitch panel offers. */
    static constexpr int maxSemitones = 11;

    explicit PitchChangeControl (juce::ValueTree dspTree);
    ~PitchChangeControl() override;

    /** "[octaves] " when octaves is not 0, then semitones "." cents, as signed integers. */
    static juce::String displayText (int octaves, int semitones, int cents);

    juce::String getDisplayText() const { return m_display.getText(); }
    juce::Button& getDecrementButton() noexcept { return m_decrement; }
    juce::Button& getIncrementButton() noexcept { return m_increment; }

private:
    void shiftBy (int semitones);
    void refresh();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree m_tree;
    juce::TextEditor m_display;
    juce::DrawableButton m_decrement { "Dec", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton m_increment { "Inc", juce::DrawableButton::ImageOnButtonBackground };
    juce::CachedValue<int> m_semitones, m_cents, m_octaves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchChangeControl)
};
