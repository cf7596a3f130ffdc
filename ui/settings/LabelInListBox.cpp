/*
 * Builds a row label that edits on double-click only and hands each mouse move, enter, exit,
 * press, drag and release to its parent in the parent's coordinates, so the row behind it does
 * selection and dragging.
 */
#include "ui/settings/LabelInListBox.h"

LabelInListBox::LabelInListBox()
    : juce::Label ({}, {})
{
    // Typed text is kept when the focus leaves: clicking another row must not lose an edit.
    setEditable (false, true, false);
    setFont (juce::Font (16.0f, juce::Font::plain));
}

// Calls through the member pointer, so the parent's own override runs; with no parent the event is
// dropped.
void LabelInListBox::passOn (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&))
{
    if (auto* parent = getParentComponent())
        (parent->*handler) (e.getEventRelativeTo (parent));
}

void LabelInListBox::mouseMove (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseMove); }
void LabelInListBox::mouseEnter (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseEnter); }
void LabelInListBox::mouseExit (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseExit); }
void LabelInListBox::mouseDown (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseDown); }
void LabelInListBox::mouseDrag (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseDrag); }
void LabelInListBox::mouseUp (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseUp); }
