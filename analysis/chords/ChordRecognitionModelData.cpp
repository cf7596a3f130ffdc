#include "analysis/chords/ChordRecognitionModelData.h"

#include <cmath>

namespace
{
/** The frequency of a MIDI note number as the chroma records store it. */
float noteFrequency (int midiNote)
{
    return (float) (440.0 * std::exp2 (midiNote / 12.0 - 5.75));
}
} // namespace

ChromaParameters ChordRecognitionModelData::recordBeforeLoading() noexcept
{
    auto p = ChromaParameters::builtInChordModels();
    p.minFrequency = noteFrequency (24);   // C1
    p.maxFrequency = noteFrequency (120);  // C9
    p.bandCount = 1;
    p.minBeatTempo = 90;
    p.beatKeepFraction = 0.7f;
    p.printParameters = 1;
    p.writeDiagnostics = 0;
    return p;
}
