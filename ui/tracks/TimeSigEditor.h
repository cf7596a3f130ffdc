#pragma once

#include "models/TimeSignature.h"
#include "ui/tracks/LabelTextEditor.h"

#include <memory>

class GenericMarker;
class TimeSigMarkerTrack;

/** The editor of a time signature in the marker edit window: numerator over denominator in two
    boxes, and how the song's beats and bar lines are to follow the new signature. It writes nothing
    while the user works; Ok commits the signature and the redistribution as one undo step ("Add Time
    Signature" or "Change Time Signature"), Cancel undoes the open step, which also takes away a
    signature just added. The lane is disabled while the editor is open. Message thread only.
*/
class TimeSigEditor : public LabelTextEditor,
                      private juce::Button::Listener,
                      private juce::Slider::Listener,
                      private juce::Value::Listener
{
public:
    TimeSigEditor (std::shared_ptr<MarkerLabelSet> labelSet, TimeSigMarkerTrack& lane);
    ~TimeSigEditor() override;

    juce::Value& GetTextValue() override { return m_signatureText; }
    void SelectAllText (bool grabFocus) override;
    std::pair<int, int> GetPreferredSize() const override { return { 300, 194 }; }
    int GetEditorHeight() const override { return 194; }
    int GetLabelWidth() const override { return 40; }
    void BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int flags) override;
    bool FinishEdit (bool cancelled) override;
    void labelMenuResult (int id) override;

    void resized() override;

    /** Reads "n/d" (or a plain "n" as n/4) into the boxes; parts that are no signature leave them. */
    void applySignatureText (const juce::String& text);

    /** 0 keep existing bars, 1 keep existing beats, 2 fixed BPM, 3 number of bars. */
    int getDistributionMode() const noexcept { return m_distributionMode; }
    static int getLastNumBars() noexcept { return s_lastNumBars; }
    static void setLastNumBars (int bars) noexcept { s_lastNumBars = bars; }

    juce::ComboBox m_numeratorCombo, m_denominatorCombo;
    juce::ToggleButton m_keepBarsToggle { "keep existing bars" }, m_keepBeatsToggle { "keep existing beats" },
        m_fixedBpmToggle { "use fixed bpm:" }, m_numBarsToggle { "use number of bars:" };
    juce::Slider m_bpmSlider, m_numBarsSlider;

private:
    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void tick (juce::ToggleButton& toggle);
    void showSignatureMenu();
    void boxesChanged();
    /** Without an undo manager the marker of the lane's add is taken out by hand. */
    void removeAddedMarker();

    TimeSigMarkerTrack& m_lane;
    bool m_isAdding = false;
    juce::Value m_signatureText;
    TimeSignature m_previousSig, m_editedSig;
    int m_distributionMode = 1;
    GenericMarker* m_editedMarker = nullptr;
    juce::ValueTree m_markerCopy;
    MarkerEditControl* m_control = nullptr;
    juce::Label m_caption { "caption", "Time Signature:" }, m_slashLabel { "slash", "/" };
    std::unique_ptr<juce::Button> m_dropDownButton;
    juce::GroupComponent m_distributionGroup { "distribution", "How to distribute beats:" };

    static inline int s_lastNumBars = 8;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSigEditor)
};
