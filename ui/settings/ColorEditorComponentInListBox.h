#pragma once

#include "models/MarkerLabelSet.h"
#include "ui/look/ColorEditorComponent.h"

#include <memory>

/** The colour cell of a scheme editor row: a colour field whose picker offers the scheme's colours as
    swatches. A click selects the row before the popup opens; drags on the cell never drag the row. */
class ColorEditorComponentInListBox : public ColorEditorComponent
{
public:
    /** What "Reset to Default" restores, and what an empty value shows. */
    static constexpr juce::uint32 defaultColour = 0xFFFFFFE0;

    explicit ColorEditorComponentInListBox (std::shared_ptr<MarkerLabelSet> labelSet);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void passOn (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorEditorComponentInListBox)
};
