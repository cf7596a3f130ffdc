/*
 * Serves the theme names as list rows and forwards double-clicks to a callback. Rows are painted
 * in the default look-and-feel's control colours, and a selected row swaps its fill and text
 * colours.
 */
#include "ui/settings/ThemesListBoxModel.h"

#include "ui/look/AppLookAndFeel.h"

ThemesListBoxModel::ThemesListBoxModel (std::function<void (int)> onDoubleClick)
    : m_onDoubleClick (std::move (onDoubleClick))
{
}

void ThemesListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list follows the application's theme, not whatever look-and-feel its window has.
    const auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    // Colours the theme does not define fall back to black.
    const auto colour = [&] (int id) { return lookAndFeel.isColourSpecified (id) ? lookAndFeel.findColour (id) : juce::Colours::black; };
    const auto onControl = colour (AppLookAndFeel::onControlColourId);
    const auto controlSurface = colour (AppLookAndFeel::controlSurfaceColourId);

    g.fillAll (selected ? onControl : controlSurface);
    g.setColour (selected ? controlSurface : onControl);
    g.setFont ((float) height * 0.7f);
    // The text is inset 5 pixels from the left and drawn at 70% of the row height, cut off with an
    // ellipsis when it is too long.
    g.drawText (m_names[row], 5, 0, juce::jmax (0, width - 5), height, juce::Justification::centredLeft, true);
}

void ThemesListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (m_onDoubleClick)
        m_onDoubleClick (row);
}
