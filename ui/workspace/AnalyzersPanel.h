#pragma once

#include "models/ChordsDataModel.h"
#include "models/SectionsDataModel.h"
#include "ui/main/SliderWithOnlyTextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The bottom panel's page that starts the analyses again and tidies their results: a re-run button and
    the "Beats", "Sections", "Chords" and "Key" groups. The buttons follow their commands; the panel itself
    edits only the section levels and the chord auto-tidy setting, and in developer mode ("DevMode" in
    the application settings, read once) the algorithm choices and the chord analysis switches. */
class AnalyzersPanel : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public SectionsDataModel::Listener,
                       private juce::ValueTree::Listener
{
public:
    /** Disables the level fields together with itself, so that levels cannot change while sections are analysed. */
    class SectionButton : public juce::TextButton
    {
    public:
        SectionButton (AnalyzersPanel& panel, const juce::String& buttonText) : juce::TextButton (buttonText), m_panel (panel) {}
        void enablementChanged() override;

    private:
        AnalyzersPanel& m_panel;
    };

    AnalyzersPanel();
    ~AnalyzersPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    void sectionHierarchyChanged (juce::ValueTree& hierarchy, juce::UndoManager* um) override;

    /** Puts the model's level into its field and disables the field while the level is below 0. */
    void mainLevelChanged();
    void subLevelChanged();

    float scale = 1.0f;

    juce::Viewport viewport;
    juce::Component content;

    juce::TextButton rerunButton { "Re-run All Algorithms" };

    juce::GroupComponent beatsGroup { "Beats", "Beats" };
    juce::TextButton analyzeBeats { "Analyze Beats" }, shiftLeft { "Shift left" }, shiftRight { "Shift right" },
        halveBpm { "Halve Bpm" }, doubleBpm { "Double Bpm" };

    juce::GroupComponent sectionsGroup { "Sections", "Sections" };
    SectionButton analyzeSections { *this, "Analyze Sections" };
    juce::TextButton tidyMarkers { "Tidy Markers" }, deleteSections { "Delete All" };
    juce::Label mainLevelCaption { {}, "Section Level:" }, subLevelCaption { {}, "Sub Level:" };
    SliderWithOnlyTextField mainLevel { "Main Level", 0.0, 1.0 }, subLevel { "SubLevel", 0.0, 1.0 };

    juce::GroupComponent chordsGroup { "Chords", "Chords" };
    juce::TextButton analyzeChords { "Analyze Chords" }, simplifyChords { "Simplify Chords..." },
        tidyChords { "Tidy Chords" }, deleteChords { "Delete All" };
    juce::ToggleButton autoTidy { "Auto Tidy When Computed" };

    juce::GroupComponent keyGroup { "Key", "Key" };
    juce::TextButton analyzeKey { "Analyze Key" };

    /** The developer-mode controls; all null outside developer mode. */
    struct DeveloperControls
    {
        juce::ComboBox sectionAlgorithm, keyAlgorithm;
        juce::Label sectionAlgorithmCaption { {}, "Algorithm:" }, keyAlgorithmCaption { {}, "Algorithm:" };
        juce::ToggleButton sectionsNewTrack { "new Track" }, chordsNewTrack { "new Track" },
            analyzeBass { "Analyze bass with chord" }, beatSync { "Restrict chords to beats" };
        /** Chord tuning values 1 to 6, in that order. */
        std::array<juce::Slider, 6> knobs;
    };
    std::unique_ptr<DeveloperControls> developer;

private:
    void addDeveloperControls();
    void setLevelRange (int levels);
    void levelEdited (bool main);
    void watchSectionsTree();
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    SectionsDataModel* m_sections = nullptr;
    ChordsDataModel* m_chords = nullptr; // looked up in developer mode only
    juce::ValueTree m_watchedSections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzersPanel)
};
