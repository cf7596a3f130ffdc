#pragma once

#include "models/SectionsDataModel.h"
#include "ui/main/SliderWithOnlyTextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The bottom panel's page that starts the analyses again and tidies their results: a re-run button and
    the "Beats", "Sections", "Chords" and "Key" groups. The buttons follow their commands; the panel itself
    edits only the section levels and the chord auto-tidy setting. */
class AnalyzersPanel : public juce::Component,
                       public juce::Button::Listener,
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

private:
    void setLevelRange (int levels);
    void levelEdited (bool main);
    void watchSectionsTree();
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    SectionsDataModel* m_sections = nullptr;
    juce::ValueTree m_watchedSections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzersPanel)
};
