#pragma once

#include "models/ChordsDataModel.h"
#include "models/DspDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A "tgl" toggle with the given text, without keyboard focus, added visible to the parent; the caller owns it. */
std::unique_ptr<juce::ToggleButton> makeToggleButton (const juce::String& text, juce::Component& parent);

/** The pitch panel: semitones, cents and octaves of the playback pitch, the instrument transposition
    that re-spells chords without changing the sound, "Pitch Transposes" and "Auto Pitch". Message thread only. */
class PitchModifyComponent : public juce::Component,
                             public ChordsDataModel::Listener
{
public:
    PitchModifyComponent (DspDataModel& dspModel, ChordsDataModel& chordsModel);
    ~PitchModifyComponent() override;

    /** The cents that bring a recording tuned to the reference frequency to A = 440 Hz; deviations
        under 4 cents count as in tune. */
    static int autoPitchCents (double referenceHz);

    juce::Slider& getSemitonesSlider() noexcept { return m_semitones; }
    juce::Slider& getCentsSlider() noexcept { return m_cents; }
    juce::Slider& getOctavesSlider() noexcept { return m_octaves; }
    juce::Slider& getInstrumentTransposeSlider() noexcept { return m_userTranspose; }
    juce::ToggleButton& getPitchTransposesToggle() noexcept { return *m_pitchTransposes; }
    juce::TextButton& getAutoPitchButton() noexcept { return m_autoPitch; }

    void resized() override;
    void transposeChanged (int pitchTranspose, int userTranspose, int octaveTranspose, bool pitchChangesTranspose) override;

private:
    void setUpSlider (juce::Slider& slider, juce::Label& caption, const juce::String& text, double minimum,
                      double maximum, const juce::String& tooltip);

    DspDataModel& m_dsp;
    ChordsDataModel& m_chords;
    juce::GroupComponent m_group { "new group", "Pitch" };
    juce::Slider m_semitones, m_cents, m_octaves, m_userTranspose;
    juce::Label m_semitonesCaption, m_centsCaption, m_octavesCaption, m_userTransposeCaption;
    std::unique_ptr<juce::ToggleButton> m_pitchTransposes;
    juce::TextButton m_autoPitch { "Outlined" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchModifyComponent)
};
