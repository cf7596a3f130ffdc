/*
 * Declares the row component. Its option flags, fixed at construction, choose which extras it
 * draws. Its public state (row, selection, hover, drop side, custom colour) is written by the
 * list, the content and the drag handlers, and is read when painting.
 */
#pragma once

#include "playlists/ExtListbox.h"

/** The component of one visible row of an ExtListbox: background, hover, selection, drop indicators, an optional
    "..." menu button, and the drop target that reorders the list's rows in one undo step. */
class ExtListboxItem : public juce::Component, public juce::DragAndDropTarget
{
public:
    /* Bit flags combined with | and passed once to the constructor. */
    enum OptionFlags
    {
        fillSelected = 1,
        menuButton = 2,
        colourStripOnly = 4
    };

    ExtListboxItem (ExtListbox& owner, ExtListboxContentData& content, int row, int optionFlags);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;

    /* Every drag source is accepted here; itemDropped decides whether a drop changes anything. */
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    const int m_optionFlags;
    int m_row;
    bool m_hover = false;
    bool m_selected = false;
    bool m_dropBelow = false;
    bool m_dropAbove = false;
    /* Rows narrower than this hide the menu button. With 0, the button shows whenever its flag is
       set. */
    int m_menuButtonMinimumWidth = 0;
    ExtListbox& m_owner;
    ExtListboxContentData& m_content;
    /* A packed ARGB colour. 0 means the theme background is used and hovering tints the row. */
    juce::uint32 m_customColour = 0;
    juce::TextButton m_menuButton;

private:
    void updateDropIndicators (int y);
    void passOn (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtListboxItem)
};
