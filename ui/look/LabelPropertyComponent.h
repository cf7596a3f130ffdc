#pragma once

#include "ui/look/AppLookAndFeel.h"

/** A property row that is only a label: a heading in the primary colours when highlighted,
    otherwise a blank band. */
class LabelPropertyComponent : public juce::PropertyComponent
{
public:
    LabelPropertyComponent (const juce::String& name, int preferredHeight, bool highlighted, const juce::Font& font);
    ~LabelPropertyComponent() override;

    void refresh() override {}
    void resized() override;
    void lookAndFeelChanged() override;

    juce::Label& getLabel() { return label; }

    /** The row's own look-and-feel: the property name is shown by the label alone. */
    class LabelLookAndFeel : public AppLookAndFeel
    {
    public:
        void drawPropertyComponentLabel (juce::Graphics&, int, int, juce::PropertyComponent&) override {}
    };

private:
    void applyColours();

    bool highlighted;
    LabelLookAndFeel labelLookAndFeel;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelPropertyComponent)
};
