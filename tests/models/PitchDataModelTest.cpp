/*
 * Checks how PitchDataModel::BuildPitchViewerTree rebuilds the pitch viewer tree from a saved
 * PitchViewer tree, using the stems and DSP models of a test app made by ScopedApp. In these tests
 * a rebuild first tells listeners to reset, then reports five settings, then reports each group it
 * builds, and a recording listener captures those calls. The cases cover the defaults for an empty
 * tree, a rebuild that drops stale content, a single group that takes the song volume and isolator
 * pan, and several groups that follow the stems only when the counts agree.
 */
#include "models/PitchDataModel.h"

#include "models/Identifiers.h"
#include "support/ScopedApp.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingListener : PitchDataModel::Listener
{
    void pitchViewerReset() override { calls.add ("reset"); }

    // Only the name, display name, profile, colour, volume and pan are recorded; the other
    // arguments are ignored.
    void pitchGroupAdded (const juce::String& name, const juce::String& display, juce::Colour colour, bool, bool, bool,
                          const juce::String&, const juce::String& profile, bool, float, float, float volume, float pan) override
    {
        calls.add ("group " + name + "/" + display + "/" + profile + "/" + colour.toString() + "/" + juce::String (volume)
                   + "/" + juce::String (pan));
    }

    void pitchSettingChanged (int code, const juce::String& text, float value) override
    {
        calls.add ("setting " + juce::String (code) + ":" + text + ":" + juce::String (value));
    }

    juce::StringArray calls;
};

// A saved group with ShowNotes on; Profile is set only when one is given.
juce::ValueTree savedGroup (const juce::String& name, const juce::String& profile = {})
{
    juce::ValueTree group (IDs::PitchGroup, { { IDs::GroupName, name }, { IDs::ShowNotes, true } });
    if (profile.isNotEmpty())
        group.setProperty (IDs::Profile, profile, nullptr);
    return group;
}

class PitchView : public ::testing::Test
{
protected:
    void SetUp() override { model.addListener (&listener); }
    void TearDown() override { model.removeListener (&listener); }

    // Appends one stem per name with volumes 0.25, 0.5, 0.75 and so on, each with pan -0.25, so
    // the volume a group reports shows which stem it took.
    void setStems (std::initializer_list<const char*> names)
    {
        auto& stems = app.app->m_stemsModel.m_tree;
        double volume = 0.0;
        for (auto* name : names)
            stems.appendChild (juce::ValueTree (IDs::StemTrack, { { IDs::StemName, name }, { IDs::StemVolume, volume += 0.25 },
                                                                  { IDs::StemPan, -0.25 } }),
                               nullptr);
    }

    // app is declared before model, so the app already exists when the reference to its pitch
    // model is bound.
    testsupport::ScopedApp app;
    PitchDataModel& model = app.app->m_pitchModel;
    RecordingListener listener;
};
} // namespace

TEST_F (PitchView, AnEmptySavedTreeGivesTheDefaultsAndNoGroup)
{
    // An empty saved tree gives no groups, the visible area (0, 214, 0, 578), both flags on, and a
    // reset followed by settings 2, 5, 7, 8 and 9.
    model.BuildPitchViewerTree ({});

    const auto& tree = model.GetTree();
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (model.m_visibleArea.get(), juce::Rectangle<double> (0, 214, 0, 578));
    EXPECT_TRUE (tree.hasProperty (IDs::VisibleArea));
    EXPECT_TRUE ((bool) tree[IDs::ShowBgKeys]);
    EXPECT_TRUE ((bool) tree[IDs::ExportMidiMeta]);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "reset", "setting 2::1", "setting 5::0", "setting 7::0", "setting 8::0",
                                                    "setting 9::1" }));
}

TEST_F (PitchView, ARebuildReplacesTheWholeTree)
{
    // Stale content that the rebuild must drop.
    model.GetTree().setProperty ("Stale", 1, nullptr);
    model.GetTree().appendChild (juce::ValueTree (IDs::PitchGroup), nullptr);

    // The area string holds x, y, width and height separated by "|", and the export track name
    // comes back as the text of setting 8.
    juce::ValueTree saved (IDs::PitchViewer, { { IDs::SaveMidiRegion, 3 }, { IDs::ExportMidiTrack, "Vox" },
                                               { IDs::VisibleArea, "1|2|3|4" } });
    model.BuildPitchViewerTree (saved);

    EXPECT_FALSE (model.GetTree().hasProperty ("Stale"));
    EXPECT_EQ (model.GetTree().getNumChildren(), 0);
    EXPECT_EQ (model.m_saveMidiRegion, 3);
    EXPECT_EQ (model.m_visibleArea.get(), juce::Rectangle<double> (1, 2, 3, 4));
    EXPECT_TRUE (listener.calls.contains ("setting 8:Vox:0"));
}

TEST_F (PitchView, OneGroupKeepsItsNamesAndUsesTheSongVolumeAndIsolatorPan)
{
    // Two stems but only one saved group: the group does not follow a stem and instead takes the
    // song volume 0.75 and the isolator pan 0.5.
    app.app->m_dspModel.songVolume = 0.75f;
    app.app->m_dspModel.isoPan = 0.5f;
    setStems ({ "Vocals", "Drums" });

    juce::ValueTree saved (IDs::PitchViewer);
    saved.appendChild (savedGroup ("Whole song", "ALL"), nullptr);
    model.BuildPitchViewerTree (saved);

    ASSERT_EQ (model.GetTree().getNumChildren(), 1);
    const auto group = model.GetTree().getChild (0);
    // The group keeps its name as its display name, its ALL profile becomes "other", and it gets
    // the "general" algorithm.
    EXPECT_EQ (group[IDs::StemDisplayName].toString(), "Whole song");
    EXPECT_EQ (group[IDs::Profile].toString(), "other");
    EXPECT_EQ (group[IDs::PitchAlgoName].toString(), "general");
    EXPECT_TRUE (group.hasProperty (IDs::NoteStart)); // copied as stored, empty when missing
    EXPECT_TRUE (group[IDs::NoteStart].isVoid());
    // Index 6 is the entry after the reset and the five settings.
    EXPECT_EQ (listener.calls[6], "group Whole song/Whole song/other/ff7fffd4/0.75/0.5");
}

TEST_F (PitchView, GroupsFollowTheStemsOnlyWhenTheirNumbersAgree)
{
    juce::ValueTree saved (IDs::PitchViewer, { { IDs::EditingInstrument, "bass" }, { IDs::ExportMidiTrack, "old voice" } });
    saved.appendChild (savedGroup ("voice"), nullptr);
    // Gives the first group the display name that the saved export track refers to.
    saved.getChild (0).setProperty ("StemDisplayName", "old voice", nullptr);
    saved.appendChild (savedGroup ("bass"), nullptr);

    setStems ({ "Vocals", "Bass", "Drums" });
    // Two groups against three stems, so no group is built, yet the editing instrument stays as it
    // was saved.
    model.BuildPitchViewerTree (saved);
    EXPECT_EQ (model.GetTree().getNumChildren(), 0);
    EXPECT_EQ (model.GetTree()[IDs::EditingInstrument].toString(), "bass");

    app.app->m_stemsModel.m_tree.removeAllChildren (nullptr);
    setStems ({ "Vocals", "Bass" });
    listener.calls.clear();
    model.BuildPitchViewerTree (saved);

    ASSERT_EQ (model.GetTree().getNumChildren(), 2);
    // "voice" matches no stem and takes the stem at its own index; "bass" takes the stem's spelling.
    EXPECT_EQ (model.GetTree().getChild (0)[IDs::GroupName].toString(), "Vocals");
    EXPECT_EQ (model.GetTree().getChild (1)[IDs::GroupName].toString(), "Bass");
    EXPECT_EQ (model.GetTree()[IDs::EditingInstrument].toString(), "bass"); // a group of that name exists
    EXPECT_EQ (model.GetTree()[IDs::ExportMidiTrack].toString(), "Vocals"); // renamed with its group
    // The second group takes the second stem's volume 0.5 and pan -0.25.
    EXPECT_EQ (listener.calls[7], "group Bass/Bass/other/ff7fffd4/0.5/-0.25");
}
