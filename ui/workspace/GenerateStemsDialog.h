#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The stem generation dialog: one toggle per offered stem and a two-step quality slider. */
class GenerateStemsDialog : public juce::Component
{
public:
    using OnClose = std::function<void (const std::vector<std::string>& chosen, int quality, int stemCount)>;

    /** One row per entry of the longer list; rows past names stay hidden. Ticks the remembered names. */
    GenerateStemsDialog (const std::vector<std::string>& names, const std::vector<std::string>& selection,
                         const juce::StringArray& remembered, int quality, int stemCount);

    /** Shows the dialog in a modal window and calls onClose once when it closes: the ticked names in
        row order after "Generate", none otherwise. Returns the window (it deletes itself). */
    static juce::DialogWindow* ShowDialog (const std::vector<std::string>& names, const std::vector<std::string>& selection,
                                           const juce::StringArray& remembered, int quality, int stemCount, OnClose onClose);

    /** The texts of the ticked toggles, in row order. */
    std::vector<std::string> getChosen() const;

    void resized() override;

    juce::GroupComponent group;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::string> names;
    std::vector<std::string> selection;
    juce::StringArray remembered;
    int stemCount = 4;
    int toggleX = 24;
    int firstToggleY = 10;
    int toggleWidth = 170;
    int toggleCount = 0;
    juce::Label qualityCaption { "lblStemQualityTitle", "Stem Quality:" };
    juce::Slider quality;
    juce::Label lowCaption { "lblStemQualityHigh", "high (faster)" };
    juce::Label highCaption { "lblStemQualityHigher", "highest" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerateStemsDialog)
};
