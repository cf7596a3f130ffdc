/*
 * Builds the theme editor's list of colour rows and keeps a snapshot for undoing edits. fill()
 * makes one colour row per theme colour, each bound to that colour's tree value, with blank
 * separator rows between groups. It then records the UI font and every colour text in name order.
 * revertChanges writes that snapshot back through the same Values, so the theme's listener pushes
 * the old colours to the look-and-feel.
 */
#include "ui/look/AppThemeEditPanel.h"

#include "models/Identifiers.h"
#include "ui/look/AppTheme.h"
#include "ui/look/ColorPickerWithSwatches.h"
#include "ui/look/ColourPropertyComponent.h"
#include "ui/look/LabelPropertyComponent.h"

AppThemeEditPanel::AppThemeEditPanel (AppTheme& t)
    : theme (t)
{
    addAndMakeVisible (header);
    fill();
}

void AppThemeEditPanel::fill()
{
    // Blank rows go before these indices, so the colours read in groups.
    constexpr int groupStarts[] = { 4, 7, 13, 16, 18, 20, 22 };
    const auto separator = [] { return new LabelPropertyComponent ("<empty>", 20, false, juce::Font (16.0f, juce::Font::bold)); };

    const auto names = theme.getColourNames();
    juce::Array<juce::PropertyComponent*> rows;

    for (int i = 0; i < names.size(); ++i)
    {
        if (std::find (std::begin (groupStarts), std::end (groupStarts), i) != std::end (groupStarts))
            rows.add (separator());

        // Each row edits the tree value directly, so a change shows in the application at once,
        // with no separate apply step.
        rows.add (new ColourPropertyComponent (names[i], theme.getColourValue (names[i]), juce::Colours::white,
                                               std::make_unique<ColorPickerWithSwatches> (27)));
    }
    rows.add (separator());

    propertyPanel.clear();
    propertyPanel.addProperties (rows);
    addAndMakeVisible (propertyPanel);

    const auto& tree = theme.getThemeTree();
    // Saved so revertChanges can restore the font; a tree without the property records the default
    // UI font.
    uiFont = tree.hasProperty (IDs::UiFontName) ? juce::Font::fromString (tree[IDs::UiFontName].toString()) : makeDefaultUiFont();

    savedValues.clear();
    // Saved by index in name order; revert pairs them by the same index, so a colour added after
    // fill (index 26 of 27, say) gets an empty var instead.
    for (const auto& name : names)
        savedValues.add (theme.getColourValue (name).getValue());
}

void AppThemeEditPanel::revertChanges()
{
    theme.getThemeTree().setProperty (IDs::UiFontName, uiFont.toString(), nullptr);

    const auto names = theme.getColourNames();
    for (int i = 0; i < names.size(); ++i)
        theme.getColourValue (names[i]) = i < savedValues.size() ? savedValues[i] : juce::var();
}

void AppThemeEditPanel::resized()
{
    header.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), 30));
    // The header takes at most 30 pixels and the property panel fills the rest.
    propertyPanel.setBounds (0, header.getBottom(), getWidth(), getHeight() - header.getBottom());
}
