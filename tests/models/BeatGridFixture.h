#pragma once

#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "support/ScriptedPromptService.h"

#include <gtest/gtest.h>

/** A beats model and a time-signature model wired as the application wires them, with an undo manager
    and a scripted prompt service, and helpers to build and read their state. */
class BeatGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        beats.SetSampleRate (44100.0f);
        beats.SetPromptService (&prompts);
        beats.addListener (&beatTimesReader);
    }

    void TearDown() override { beats.removeListener (&beatTimesReader); }

    /** Reads the beat times whenever the list is announced, as the metronome does, so that an
        announcement made before the markers are in place would leave stale beat times behind. */
    struct BeatTimesReader : BeatsDataModel::Listener
    {
        explicit BeatTimesReader (BeatsDataModel& m) : model (m) {}
        void beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool) override { model.GetBeatTimes(); }
        BeatsDataModel& model;
    };

    static std::shared_ptr<BeatTimings> barsAt (std::initializer_list<float> times, int firstBar = 0)
    {
        auto list = std::make_shared<BeatTimings>();

        for (auto time : times)
            list->push_back ({ time, firstBar++, 1, 0 });

        return list;
    }

    static juce::ValueTree marker (double start, const juce::String& text, int barNumber)
    {
        return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text }, { IDs::barNumber, barNumber } });
    }

    /** Bar lines at the times for a song of the given length, under the given signature markers. */
    void useBars (std::initializer_list<float> times, double audioLength,
                  std::initializer_list<juce::ValueTree> markers = { marker (0.0, "4/4", 0) })
    {
        juce::ValueTree tree (IDs::TimeSigs);

        for (const auto& m : markers)
            tree.appendChild (m, nullptr);

        signatures.SetTree (tree, nullptr);
        beats.SetAudioLength (audioLength);
        beats.SetBeatTimings (barsAt (times), true, nullptr, true);
    }

    /** Bar lines every two seconds from 0 to 20 in a song of 19 s. */
    void useTwoSecondBars (std::initializer_list<juce::ValueTree> markers = { marker (0.0, "4/4", 0) })
    {
        useBars ({ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 }, 19.0, markers);
    }

    std::vector<float> times() const
    {
        std::vector<float> result;

        for (const auto& entry : *beats.GetBeatTimings())
            result.push_back (entry.time);

        return result;
    }

    /** Everything an undo must give back: the list, the stored beats tree and the time-signature markers. */
    juce::String state()
    {
        juce::String text;

        for (const auto& e : *beats.GetBeatTimings())
            text << e.time << ":" << e.bar << ":" << e.beat << ":" << e.samplePosition << " ";

        text << "\nbeats";

        for (auto beat : *beats.GetBeatTimes())
            text << " " << beat;

        return text + "\n" + beats.GetBeatsTree().toXmlString() + signatures.GetTree().toXmlString();
    }

    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
    juce::UndoManager undoManager;
    ScriptedPromptService prompts;
    BeatTimesReader beatTimesReader { beats };
};
