#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

/**
    The chroma analysis's parameter record: 192 bytes with a fixed little-endian layout, stored raw as
    the header of the chord model container. Zero in hop, minFrequency, maxFrequency or binsPerOctave
    means "use the default" (see ChromaExtractor::Init). Fields marked "carried" or "reserved" belong
    to the stored record but are not read by the chroma front end.
*/
struct ChromaParameters
{
    static constexpr size_t storedSize = 192;

    /** The record from its stored bytes (storedSize of them). */
    static ChromaParameters fromBytes (const void* bytes) noexcept
    {
        ChromaParameters p;
        std::memcpy (&p, bytes, storedSize);
        return p;
    }

    /** The record the built-in chord models were made with, diagnostics off as the chord job runs it. */
    static ChromaParameters builtInChordModels() noexcept
    {
        ChromaParameters p;
        p.useGivenTuning = 1;
        p.analysisSampleRate = 11025;
        p.fftLength = 4096;
        p.lowFrequencyHz = 100.0;
        p.highFrequencyHz = 1600.0;
        p.sampleRate = 11025;
        p.hop = 1024;
        p.minFrequency = 32.703197f;
        p.maxFrequency = 4186.0093f;
        p.binsPerOctave = 60;
        p.gamma = 1000;
        p.reservedB = 2;
        p.reservedC = 1;
        p.peakThreshold = 0.0001f;
        p.normalisation = 2;
        p.bandCount = 5;
        const double weights[10] { 0.8, 1.0, 1.2, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0 };
        std::copy (std::begin (weights), std::end (weights), p.bandWeights);
        p.reservedE = 1;
        p.beatMean = 1;
        p.beatKeepFraction = 1.0f;
        return p;
    }

    uint8_t useGivenTuning = 0;     // 1: use the tuning given to the computation; 0: 440 Hz, no shift
    uint8_t padding0[3] {};
    int32_t analysisSampleRate = 0; // carried
    int32_t fftLength = 0;          // carried
    uint8_t padding1[4] {};
    double lowFrequencyHz = 0.0;    // carried
    double highFrequencyHz = 0.0;   // carried
    int32_t reservedA = 0;
    int32_t sampleRate = 0;         // declared rate of the frames: frame rate = sampleRate / hop
    int32_t hop = 0;                // requested samples per column
    float minFrequency = 0.0f;      // Hz
    float maxFrequency = 0.0f;      // Hz, capped at the Nyquist frequency of the analysis rate
    int32_t binsPerOctave = 0;
    int32_t gamma = 0;              // logarithmic compression factor; 0 or less: none
    int32_t reservedB = 0;
    uint8_t localNormalise = 0;     // 1: standardise each semitone against its neighbourhood
    uint8_t peakKernel = 0;         // 1: kernel with negative ends and a floor threshold
    uint8_t padding2[2] {};
    int32_t reservedC = 0;
    float peakThreshold = 0.0f;
    int32_t normalisation = 0;      // mode of the per-band 12-vector normalisation
    int32_t bandCount = 0;          // pitch bands, 1 to 10
    uint8_t padding3[4] {};
    double bandWeights[10] {};
    uint8_t reservedD = 0;
    uint8_t reservedE = 0;
    uint8_t beatSynchronous = 0;    // 1: also reduce the chroma to one row per beat
    uint8_t beatMean = 0;           // beat reduction: 1 mean, 0 median
    int32_t minBeatTempo = 0;       // beats per minute below which the beat grid is halved
    float beatKeepFraction = 0.0f;  // centred part of each beat that is used
    uint8_t printParameters = 0;    // 1: print the parameters and matrix sizes to standard output
    uint8_t reservedF = 0;
    uint8_t writeDiagnostics = 0;   // 1: dump the intermediate matrices
    uint8_t preset256 = 0;          // clear in every record in use; ignored
    uint8_t preset1024 = 0;         // clear in every record in use; ignored
    uint8_t padding4[7] {};
};

static_assert (std::endian::native == std::endian::little, "the record is stored little-endian");
static_assert (std::is_trivially_copyable_v<ChromaParameters> && std::is_standard_layout_v<ChromaParameters>);
static_assert (sizeof (ChromaParameters) == ChromaParameters::storedSize);
static_assert (offsetof (ChromaParameters, lowFrequencyHz) == 16 && offsetof (ChromaParameters, sampleRate) == 36
               && offsetof (ChromaParameters, localNormalise) == 64 && offsetof (ChromaParameters, bandWeights) == 88
               && offsetof (ChromaParameters, reservedD) == 168 && offsetof (ChromaParameters, minBeatTempo) == 172
               && offsetof (ChromaParameters, printParameters) == 180 && offsetof (ChromaParameters, preset1024) == 184);
