#pragma once

#include "analysis/Block2d.h"
#include "analysis/GaborConstQSpectrogram.h"
#include "analysis/chords/ChromaBand.h"
#include "analysis/chords/ChromaParameters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

/**
    The chroma front end: turns the song's mono 11,025 Hz analysis signal into one 12-vector of pitch
    class weights per constant-Q column and pitch band, and optionally into one per beat.

    Per column: constant-Q magnitudes tied to the tuning reference, one value per semitone from a
    triangular kernel over that semitone's bands, an energy check and normalisation of the semitone
    vector, optional logarithmic compression, folding into 12 pitch classes under one Gaussian octave
    profile per band, and normalisation of each band's 12-vector. The beat reduction then combines the
    frames between successive beat marks by mean or median.

    Set up once (Init), computed once (ComputeFeatures) on one worker thread, then read. Not shared
    while it computes. The static stages work on plain arrays and may be used on their own.
*/
class ChromaExtractor
{
public:
    /** Called with a percentage; returns true to stop. */
    using ProgressFunction = std::function<bool (int percent)>;

    static constexpr int analysisSampleRate = 11025;

    ChromaExtractor();
    ~ChromaExtractor();

    //==============================================================================
    /** Copies the record, applies its defaults (hop 0: a tenth of a second; minFrequency 0: 100 Hz;
        maxFrequency 0: half the sample rate; binsPerOctave 0: 60), normalises the band weights and
        builds the smoothing window and the band profiles. Clears earlier results. Throws
        std::invalid_argument for a band count outside 1 to 10, fewer than 12 bins per octave, a
        sample rate or hop that is not positive, or a frequency that is not positive. */
    void Init (const ChromaParameters& parameters, const std::string& diagnosticsFolder, double tuningHz,
               float semitoneShift);

    /** Computes the spectrogram, the frame chroma and, with beatSynchronous set, the beat chroma from
        the beat times (seconds). The tuning is used only with useGivenTuning set, else 440 Hz and no
        shift; a positive shift moves the content down in frequency. Returns false as soon as a
        progress call asks to stop (the results are then incomplete); an empty function is never
        called. Throws std::logic_error before Init. */
    bool ComputeFeatures (const std::vector<double>& signal, const std::string& name,
                          const std::vector<double>& beatTimesIn, const ProgressFunction& progress,
                          float tuningHz, float semitoneShift);

    /** Computes the frame chroma from a magnitude matrix laid out like the spectrogram's: one row per
        band, highest band first, binsPerOctave bands per octave with the lowest on minFrequency; one
        column per frame. Called by ComputeFeatures. */
    void ComputeChroma (const Block2d<float>& magnitudes);

    /** Reduces the frame chroma to one row per segment of the beat grid (seconds); the last segment
        runs to the last frame. Reports 30 to 40 per cent; returns false when asked to stop. */
    bool ComputeBeatChroma (const std::vector<double>& beatGrid, const ProgressFunction& progress);

    //==============================================================================
    const ChromagramBands& frameBands() const noexcept                   { return m_frameBands; }
    const ChromagramBands& beatBands() const noexcept                    { return m_beatBands; }

    /** Start time of each beat segment, seconds. */
    const std::vector<double>& beatTimes() const noexcept                { return m_beatTimes; }

    /** The band weights, summing to 1. */
    std::span<const double> bandWeights() const noexcept;

    /** Frames per second: sampleRate / hop of the record. */
    double frameRate() const noexcept                                    { return m_frameRate; }

    /** The record with its defaults applied. */
    const ChromaParameters& parameters() const noexcept                  { return m_parameters; }

    /** The semitones covered are lowPitch() to highPitch() - 1 (MIDI numbers). */
    int lowPitch() const noexcept                                        { return m_lowPitch; }
    int highPitch() const noexcept                                       { return m_highPitch; }

    const std::vector<float>& smoothingWindow() const noexcept           { return m_smoothingWindow; }

    /** Per band, its weight for each semitone from lowPitch(). */
    const std::vector<std::vector<float>>& bandProfiles() const noexcept { return m_bandProfiles; }

    /** The semitone values of every frame (rows), kept only with writeDiagnostics; else null. */
    const Block2d<float>* pitchMatrix() const noexcept                   { return m_pitchMatrix.get(); }

    //==============================================================================
    /** MIDI pitch of a frequency, rounded half away from zero (440 Hz gives 69). */
    static int pitchOf (float frequencyHz);

    /** highPitch - lowPitch Gaussian weights exp (-(p - centre)^2 / (2 width^2)) for p from lowPitch;
        empty when highPitch is not above lowPitch. */
    static std::vector<float> makeBandRange (int centre, int width, int lowPitch, int highPitch);

    /** x smoothed by the centred window w, as long as x; the half-windows at the ends copy the
        nearest full sum. When x is shorter than w, each value is the window's weighted mean over
        the values it reaches. */
    static std::vector<float> smoothWithWindow (const std::vector<float>& x, const std::vector<float>& w);

    /** The triangle over the binsPerOctave / 12 bands of one semitone (60 bins: 1/3, 2/3, 1, 2/3, 1/3);
        with peakKernel and at least 3 bands its ends are -1. Empty below 12 bins per octave. */
    static std::vector<float> semitoneKernel (int binsPerOctave, bool peakKernel);

    /** Up to semitoneCount semitone values from one spectrogram column (bandCount values, highest
        band first): semitone j is the kernel centred on band bandCount - 1 - j * kernel length.
        Semitone 0 uses the kernel's centre and upper half; the vector ends early where the bands
        run out. */
    static void semitoneValues (const float* column, int bandCount, const std::vector<float>& kernel,
                                int semitoneCount, std::vector<float>& values);

    /** Normalises count values in place: mode 0 leaves them, 1 divides by the sum of magnitudes, 2 by
        the Euclidean length, 3 maps min..max to 0..1, 4 subtracts the minimum and divides by the larger
        of |minimum| and maximum. A divisor of 0.001 or less, or an unknown mode, gives zeros. */
    static void normaliseChroma (float* values, int count, int mode);

    /** The beat grid for a signal of duration seconds: the beat times with 0 in front and the duration
        at the end, with midpoints between neighbours when the median beat is slower than minBeatTempo.
        Fewer than two times give [0, duration]. */
    static std::vector<double> makeBeatGrid (const std::vector<double>& beatTimes, double duration, int minBeatTempo);

    /** Appends the nearest frame index of each time, and the time, skipping a time that falls on the
        same frame as the one before it. */
    static void beatFrameIndices (const std::vector<double>& times, std::vector<int32_t>& indices,
                                  std::vector<double>& keptTimes, double frameRate);

    /** One row per segment indices[i] .. indices[i + 1] - 1 of the frames: their mean or (upper)
        median, taken over the centred keepFraction of the segment and then normalised. Segments at
        or past the last frame give zero rows. */
    static void beatSynchronousChroma (const ChromaBand& frames, ChromaBand& beats, const std::vector<int32_t>& indices,
                                       bool useMean, int32_t normalisation, float keepFraction);

private:
    void conditionSemitones (std::vector<float>& values, std::vector<float>& scratch) const;
    void writeFrameDiagnostics (const Block2d<float>& magnitudes) const;
    void writeBeatDiagnostics() const;
    std::string diagnosticsPath (const std::string& suffix) const;

    ChromaParameters m_parameters;
    std::string m_diagnosticsFolder;
    bool m_initialised = false;

    ChromagramBands m_frameBands, m_beatBands;
    std::vector<double> m_beatTimes;
    std::unique_ptr<GaborConstQSpectrogram> m_spectrogram;
    std::vector<float> m_smoothingWindow;
    std::vector<std::vector<float>> m_bandProfiles;
    std::unique_ptr<Block2d<float>> m_pitchMatrix;

    std::string m_name;
    int m_analysisRate = analysisSampleRate;
    double m_tuningHz = 440.0;
    float m_semitoneShift = 0.0f;
    double m_frameRate = 0.0;
    int m_lowPitch = 0, m_highPitch = 0;

    ChromaExtractor (const ChromaExtractor&) = delete;
    ChromaExtractor& operator= (const ChromaExtractor&) = delete;
};
