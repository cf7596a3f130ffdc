#include "jobs/Analyzers.h"
#include "jobs/ExtraMarkerTrack.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"

#include <cstdlib>
#include <limits>
#include <string>

void Analyzers::SetAlgorithmsIdle (bool idle)
{
    algorithmsIdle = idle;
    refreshCommandStates();
}

void Analyzers::refreshCommandStates()
{
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

//==============================================================================
namespace
{
const juce::String beige = juce::Colour (0xfff5f5dc).toString(); // "fff5f5dc"

// Reads a float at pos (skipping white space first), as the C library does; false when none is there.
bool readFloat (const char*& pos, float& value)
{
    char* end = nullptr;
    value = std::strtof (pos, &end);
    if (end == pos)
        return false;
    pos = end;
    return true;
}

std::vector<std::string> linesOf (const juce::File& file)
{
    std::vector<std::string> lines;
    const auto text = file.loadFileAsString().toStdString(); // missing, unreadable or a folder: empty
    size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    return lines;
}

juce::ValueTree makeMarker (double start, double end, const std::string& label)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start },
                                           { IDs::endTime, end },
                                           { IDs::markerText, juce::String::fromUTF8 (label.c_str()) } });
}
} // namespace

bool Analyzers::IsSectionLabelFile (const juce::File& file)
{
    if (file.getFileExtension().contains ("sec"))
        return true;

    for (auto folder = file.getParentDirectory();; folder = folder.getParentDirectory())
    {
        if (folder.isRoot() || folder == folder.getParentDirectory())
            return false;
        const auto name = folder.getFileNameWithoutExtension().toLowerCase();
        if (name.contains ("section") || name.contains ("seglab") || name.contains ("segment"))
            return true;
    }
}

juce::ValueTree Analyzers::ReadLabelFile (const juce::File& file)
{
    const bool sections = IsSectionLabelFile (file);
    juce::ValueTree tree (sections ? IDs::SectionTimings : IDs::Chords);

    struct Pending { std::string label; double start = 0.0, end = 0.0; } pending;

    for (const auto& line : linesOf (file))
    {
        const char* pos = line.c_str();
        float start = 0.0f, end = 0.0f;
        if (! readFloat (pos, start) || ! readFloat (pos, end))
            continue; // blank, header or comment line
        std::string label (pos);
        trimInPlace (label);

        if (sections)
        {
            tree.appendChild (makeMarker (start, end, label), nullptr);
            continue;
        }

        if (label == pending.label)
        {
            pending.end = end;
            continue;
        }
        if (! pending.label.empty())
            tree.appendChild (makeMarker (pending.start, pending.end, pending.label), nullptr);
        pending = { label, start, end };
    }
    if (! sections && ! pending.label.empty())
        tree.appendChild (makeMarker (pending.start, pending.end, pending.label), nullptr);

    tree.setProperty (IDs::LabFilename, file.getFullPathName(), nullptr);
    for (auto child : tree)
        child.setProperty (IDs::markerColor, beige, nullptr);
    return tree;
}

Analyzers::BeatFileContents Analyzers::ReadBeatFile (const juce::File& file)
{
    BeatFileContents beats;
    for (const auto& line : linesOf (file))
    {
        const char* pos = line.c_str();
        float time = 0.0f;
        if (! readFloat (pos, time))
            continue; // empty, white space only, header or comment
        char* end = nullptr;
        const auto number = std::strtol (pos, &end, 10);
        beats.times.push_back (time);
        beats.numbers.push_back (end == pos ? -1 : (int) number);
    }
    return beats;
}

std::vector<TimeSignature> Analyzers::TimeSignaturesFromBeatNumbers (const BeatFileContents& beats)
{
    std::vector<TimeSignature> signatures;
    int length = -1;
    double barStart = 0.0;
    for (size_t j = 0; j < beats.times.size(); ++j)
    {
        if (beats.numbers[j] != 1)
            continue;
        const int previous = j == 0 ? -1 : beats.numbers[j - 1];
        if (previous != length)
        {
            signatures.push_back ({ barStart, previous, 4, -1, false });
            length = previous;
        }
        barStart = beats.times[j];
    }
    return signatures;
}

BeatTimings Analyzers::BarsFromBeats (const BeatFileContents& beats, bool useNumbers, const std::vector<TimeSignature>& signatures)
{
    constexpr auto never = std::numeric_limits<double>::max();
    BeatTimings bars;
    if (beats.times.empty())
        return bars;

    int beatInBar = useNumbers ? beats.numbers.front() : 1;
    int beatsPerBar = signatures.empty() ? 4 : signatures.front().numerator;
    size_t nextIndex = 1;
    double nextChange = nextIndex < signatures.size() ? signatures[nextIndex].startTime : never;

    for (const auto t : beats.times)
    {
        if (t >= nextChange)
        {
            beatsPerBar = signatures[nextIndex].numerator;
            ++nextIndex;
            nextChange = nextIndex < signatures.size() ? signatures[nextIndex].startTime : never;
            beatInBar = 1;
        }
        if (beatInBar == 1)
            bars.push_back ({ (float) t, (int32_t) bars.size() + 1, 1, 0 });
        beatInBar = beatInBar == beatsPerBar ? 1 : beatInBar + 1;
    }
    return bars;
}
