/*
 * Rebuilds the pitch viewer's live tree from a song's saved tree and reports each step to the
 * listeners in order: first a reset, then one pitchSettingChanged per setting code, then one
 * pitchGroupAdded per group. Each rebuild reads the stem tracks, song volume and pan once from the
 * application's "Stems" and "Dsp" models. Saved groups take the names of the stem tracks they
 * match, and the editing and export references are then moved onto those new names. When a label
 * set is present, the model takes each group's colour from it and stays its listener until the set
 * is replaced or the model is destroyed.
 */
#include "models/PitchDataModel.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"

#include <utility>
#include <vector>

namespace
{
/** The stem tracks and sound settings a rebuild reads, from the application's registry. */
struct SongModels
{
    juce::ValueTree stems;
    float songVolume = 0.0f, isoPan = 0.0f;
    bool hasStems = false;
};

// Without an application the defaults stand: an invalid stems tree, zero volume and pan, and no
// stems. A rebuild then keeps one group at most.
SongModels readSongModels()
{
    SongModels models;
    auto* app = TheApp::getApp();
    jassert (app != nullptr);

    if (app == nullptr)
        return models;

    const auto* stems = app->m_models.Get<StemsDataModel> ("Stems");
    const auto* dsp = app->m_models.Get<DspDataModel> ("Dsp");

    models.stems = stems->m_tree;
    models.songVolume = dsp->songVolume.get();
    models.isoPan = dsp->isoPan.get();
    // The stem tracks are those of the loaded stem files or of the song's own external stems.
    models.hasStems = ! app->m_shuttingDown && stems->m_tree.getNumChildren() > 0;
    return models;
}

// A missing property reads as false here, and as 0 in numberOf, instead of going through the var
// conversion.
bool flagOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto& v = tree[id];
    return v.isVoid() ? false : static_cast<bool> (v);
}

float numberOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto& v = tree[id];
    return v.isVoid() ? 0.0f : static_cast<float> (v);
}
} // namespace

PitchDataModel::PitchDataModel()
    : m_tree (IDs::PitchViewer)
{
    // The cached area writes into m_tree without an undo manager. It holds an empty rectangle
    // until a rebuild sets it.
    m_visibleArea.referTo (m_tree, IDs::VisibleArea, nullptr, {});
}

PitchDataModel::~PitchDataModel()
{
    // Passing null removes the model as a listener, because the set is shared and can outlive this
    // model.
    SetLabelSet (nullptr);
}

void PitchDataModel::SetLabelSet (std::shared_ptr<MarkerLabelSet> labelSet)
{
    // The old set must be detached before the pointer is replaced, since it can't be reached
    // afterwards. Passing the same set again still ends with exactly one registration.
    if (m_labelSet != nullptr)
        m_labelSet->removeListener (this);

    m_labelSet = std::move (labelSet);

    if (m_labelSet != nullptr)
        m_labelSet->addListener (this);
}

void PitchDataModel::BuildPitchViewerTree (const juce::ValueTree& savedTree)
{
    // Everything is cleared without an undo manager. pitchViewerReset goes out before any setting
    // or group, so listeners can drop what they showed before the new calls arrive.
    m_tree.removeAllProperties (nullptr);
    for (int i = m_tree.getNumChildren(); --i >= 0;)
        m_tree.removeChild (i, nullptr);

    m_listeners.call ([] (Listener& l) { l.pitchViewerReset(); });

    const std::pair<juce::Identifier, juce::var> settings[] = {
        { IDs::ShowBgKeys, true },   { IDs::EditingInstrument, "" }, { IDs::SaveMidiRegion, 0 },
        { IDs::MidiEditMode, false }, { IDs::ExportMidiTrack, "" },   { IDs::ExportMidiMeta, true },
    };

    // A setting missing from the saved tree, or every setting when the saved tree is invalid,
    // takes the fallback beside it, e.g. ShowBgKeys true and SaveMidiRegion 0.
    for (const auto& [id, fallback] : settings)
        m_tree.setProperty (id, savedTree.getProperty (id, fallback), nullptr);

    m_visibleArea.setValue (juce::VariantConverter<juce::Rectangle<double>>::fromVar (
                                savedTree.getProperty (IDs::VisibleArea, defaultVisibleArea)),
                            nullptr);

    m_saveMidiRegion = static_cast<int> (m_tree[IDs::SaveMidiRegion]);

    const auto exportTrack = m_tree[IDs::ExportMidiTrack].toString();
    const std::pair<int, float> settingCodes[] = {
        { showBgKeysCode, flagOf (m_tree, IDs::ShowBgKeys) ? 1.0f : 0.0f },
        { saveMidiRegionCode, (float) m_saveMidiRegion },
        { midiEditModeCode, flagOf (m_tree, IDs::MidiEditMode) ? 1.0f : 0.0f },
        { exportMidiTrackCode, 0.0f },
        { exportMidiMetaCode, flagOf (m_tree, IDs::ExportMidiMeta) ? 1.0f : 0.0f },
    };

    // Only exportMidiTrackCode carries text, the track name, with 0 as its value. The other codes
    // send an empty string with their flag as 1 or 0, or with the region number.
    for (const auto& [code, value] : settingCodes)
        m_listeners.call ([&, c = code, v = value] (Listener& l)
                          { l.pitchSettingChanged (c, c == exportMidiTrackCode ? exportTrack : juce::String(), v); });

    const auto songModels = readSongModels();
    const auto savedGroups = savedTree.getNumChildren();
    const auto stemTracks = songModels.stems.getNumChildren();
    // Groups are kept only when the counts line up. One saved group is taken as it is. Three saved
    // groups with three stem tracks are matched to the stems. Three saved groups with two stem
    // tracks, or with no stems, give no groups at all.
    const bool matchToStems = savedGroups >= 2 && songModels.hasStems && stemTracks == savedGroups;
    const int groups = savedGroups == 1 ? 1 : (matchToStems ? savedGroups : 0);

    std::vector<std::pair<juce::String, juce::String>> renames;

    for (int i = 0; i < groups; ++i)
    {
        const auto saved = savedTree.getChild (i);

        // A profile saved as "all", in any letter case, is read as "other", and a missing profile
        // is "other" too.
        auto profile = saved.getProperty (IDs::Profile, "other").toString();
        if (profile.equalsIgnoreCase ("all"))
            profile = "other";

        const auto name = saved[IDs::GroupName].toString();
        const auto display = saved.getProperty (IDs::StemDisplayName, name).toString();
        auto newName = name, newDisplay = display;

        if (matchToStems)
        {
            // A stem whose StemName equals the group name, ignoring case, is used; without one,
            // the stem track at the same position is used. That track's name and display name
            // replace the saved ones.
            auto j = i;
            for (int k = 0; k < stemTracks; ++k)
                if (songModels.stems.getChild (k)[IDs::StemName].toString().equalsIgnoreCase (name))
                {
                    j = k;
                    break;
                }

            const auto track = songModels.stems.getChild (j);
            newName = track[IDs::StemName].toString();
            newDisplay = track[IDs::StemDisplayName].toString();
        }

        if (newDisplay.isEmpty())
            newDisplay = newName;

        // The old name and the old display name both map to the new name, so a reference saved
        // under either one is found by the pass after this loop.
        renames.emplace_back (name, newName);
        renames.emplace_back (display, newName);

        juce::ValueTree group (IDs::PitchGroup);
        group.setProperty (IDs::GroupName, newName, nullptr);
        group.setProperty (IDs::StemDisplayName, newDisplay, nullptr);
        for (const auto& id : { IDs::ShowSpectrogram, IDs::ShowNotes, IDs::ShowMidi })
            group.setProperty (id, saved[id], nullptr);
        group.setProperty (IDs::PitchAlgoName, saved.getProperty (IDs::PitchAlgoName, "general"), nullptr);
        group.setProperty (IDs::Profile, profile, nullptr);
        for (const auto& id : { IDs::NoteStart, IDs::NoteEnd, IDs::NoteAmp, IDs::ShowPitchbends })
            group.setProperty (id, saved[id], nullptr);
        group.setProperty (IDs::PlayMidi, saved.getProperty (IDs::PlayMidi, false), nullptr);
        group.setProperty (IDs::MidiVol, saved.getProperty (IDs::MidiVol, 1.0), nullptr);
        group.setProperty (IDs::MidiPan, saved.getProperty (IDs::MidiPan, 0.0), nullptr);
        group.setProperty (IDs::NotesEdited, saved.getProperty (IDs::NotesEdited, false), nullptr);
        m_tree.addChild (group, i, nullptr);

        const auto colour = m_labelSet != nullptr ? m_labelSet->GetColourForLabel (newName, juce::Colour (defaultGroupColour))
                                                  : juce::Colour (defaultGroupColour);

        float volume = songModels.songVolume, pan = songModels.isoPan;
        // A single group takes the song volume and pan. With two or more groups, each group takes
        // StemVolume and StemPan from the stem track at its own position, reading 0 where either
        // is missing.
        if (groups >= 2)
        {
            const auto track = songModels.stems.getChild (i);
            volume = numberOf (track, IDs::StemVolume);
            pan = numberOf (track, IDs::StemPan);
        }

        m_listeners.call ([&] (Listener& l)
        {
            l.pitchGroupAdded (newName, newDisplay, colour, flagOf (group, IDs::ShowSpectrogram), flagOf (group, IDs::ShowNotes),
                               flagOf (group, IDs::ShowMidi), group[IDs::PitchAlgoName].toString(), profile,
                               flagOf (group, IDs::PlayMidi), numberOf (group, IDs::MidiVol), numberOf (group, IDs::MidiPan),
                               volume, pan);
        });
    }

    // References to a group follow its new name when the group was renamed after a stem.
    for (const auto& id : { IDs::EditingInstrument, IDs::ExportMidiTrack })
    {
        // A reference to a group that still exists under that name, ignoring case, is kept.
        // Otherwise the first rename whose old name matches supplies the new one:
        // EditingInstrument "Vox" becomes "vocals" when the saved group Vox matched the stem
        // vocals. An empty reference, or one that matches no rename, stays as it was.
        const auto reference = m_tree[id].toString();
        if (reference.isEmpty())
            continue;

        bool exists = false;
        for (const auto& group : m_tree)
            exists = exists || group[IDs::GroupName].toString().equalsIgnoreCase (reference);

        if (exists)
            continue;

        for (const auto& [from, to] : renames)
            if (from.equalsIgnoreCase (reference))
            {
                m_tree.setProperty (id, to, nullptr);
                break;
            }
    }
}
