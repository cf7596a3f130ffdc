/*
 * Paints a folder row of the playlists list: the look-and-feel's default folder image at the left,
 * then the folder's name. update stores the selection and row index before handing on to the base
 * class, and the mouse handlers keep a hover flag; paint reads both flags to choose the background
 * look and the text colour.
 */
#include "playlists/GroupListBoxItem.h"

#include "playlists/PlaylistHeader.h"
#include "playlists/PlaylistListBoxItem.h"
#include "ui/look/AppLookAndFeel.h"

void GroupListBoxItem::update (const juce::File& folder, const DirectoryList_Searchable::FileInfo* info, int row, bool selected)
{
    // Repaints only when the selection or the row changed, so repeated updates with the same
    // values cost nothing.
    if (selected != isSelected || row != rowIndex)
    {
        isSelected = selected;
        rowIndex = row;
        repaint();
    }
    FileListBoxItem::update (folder, info, row, selected);
}

void GroupListBoxItem::mouseEnter (const juce::MouseEvent&)
{
    isMouseOver = true;
    repaint();
}

void GroupListBoxItem::mouseExit (const juce::MouseEvent&)
{
    isMouseOver = false;
    repaint();
}

juce::AffineTransform GroupListBoxItem::iconTransform (juce::Rectangle<float> image, int h)
{
    // The scale never enlarges and fits 28 wide and h - 4 high; e.g. a 100×50 image in a 40-high
    // row: min (0.28, 0.72, 1) = 0.28, so 28×14, centred at x 16 and placed at y (36 - 14) / 2 + 2
    // = 13.
    const float s = juce::jmin (28.0f / image.getWidth(), (float) (h - 4) / image.getHeight(), 1.0f);
    return juce::AffineTransform::scale (s).translated (16.0f - (image.getX() * s + image.getWidth() * s / 2.0f),
                                                        ((float) (h - 4) - image.getHeight() * s) / 2.0f + 2.0f - image.getY() * s);
}

void GroupListBoxItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto& lf = getLookAndFeel();
    const auto look = PlaylistListBoxItem::lookFor (lf, isSelected, isMouseOver);
    PlaylistListBoxItem::paintBackground (g, lf, look, w, h);
    // The text contrasts with the highlight colour when the row is selected or hovered, else with
    // the surface colour.
    const auto judged = isSelected || isMouseOver ? lf.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId)
                                                  : lf.findColour (AppLookAndFeel::surface1ColourId);

    int x0 = 0;
    if (auto* image = lf.getDefaultFolderImage(); image != nullptr && ! image->getDrawableBounds().isEmpty())
    {
        image->draw (g, 1.0f, iconTransform (image->getDrawableBounds(), h));
        // Clamped to the width, so a narrow row's text never starts past its right edge.
        x0 = juce::jmin (w, 38);
    }

    g.setColour (PlaylistHeader::contrastColourFor (judged).withAlpha ((juce::uint8) 0xCC));
    g.setFont (18.0f);
    g.drawText (file.getFileName(), x0, 0, juce::jmax (w - x0, 5), h, juce::Justification::centredLeft, true);
}
