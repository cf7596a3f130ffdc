#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/tracks/MarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<MarkerLabelSet> makeScheme()
{
    juce::ValueTree scheme ("LabelSet");
    for (const auto& [name, colour] : { std::pair { "Verse", "ff2e8b57" }, std::pair { "Chorus*", "ffcc3333" } })
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, colour } }), nullptr);
    return std::make_shared<MarkerLabelSet> (scheme);
}
} // namespace

TEST (MarkerLabelSetEditor, EditsACopyThatApplyWritesBackAndOntoTheLane)
{
    testsupport::ScopedApp scoped;
    auto scheme = makeScheme();

    juce::ValueTree markers (IDs::Markers);
    markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 1.0 }, { IDs::endTime, 2.0 }, { IDs::markerText, "Chorus 1" },
                                                         { IDs::markerColor, "ff000000" } }),
                         nullptr);
    juce::UndoManager undo;
    MarkerTrack lane (&undo);
    lane.setMarkerTree (markers, &undo);

    MarkerLabelSetEditor editor (scheme, &lane);
    EXPECT_EQ (editor.getNumRows(), 2);

    editor.getEditedTree().getChild (1).setProperty (IDs::color, "ff112233", nullptr);
    editor.addEntry ("Bridge");
    editor.removeEntry (0);
    EXPECT_EQ (editor.getNumRows(), 2);
    EXPECT_EQ (scheme->GetTree().getNumChildren(), 2); // nothing written before apply
    EXPECT_EQ (scheme->GetTree().getChild (1)[IDs::color].toString(), "ffcc3333");

    editor.apply();
    ASSERT_EQ (scheme->GetTree().getNumChildren(), 2);
    EXPECT_EQ (scheme->GetTree().getChild (0)[IDs::name].toString(), "Chorus*");
    EXPECT_EQ (scheme->GetTree().getChild (0)[IDs::color].toString(), "ff112233");
    EXPECT_EQ (scheme->GetTree().getChild (1)[IDs::name].toString(), "Bridge");
    EXPECT_EQ (markers.getChild (0)[IDs::markerColor].toString(), "ff112233");
}

TEST (MarkerLabelSetEditor, DrawsItsRows)
{
    testsupport::ScopedApp scoped;
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("MarkerLabelSetEditor").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        MarkerLabelSetEditor editor (makeScheme(), nullptr);
        editor.addEntry ("Bridge");
        editor.addToDesktop (0);
        editor.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (editor, "MarkerLabelSetEditor_OrangeGlow").existsAsFile());
        editor.removeFromDesktop();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
