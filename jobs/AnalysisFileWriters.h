#pragma once

#include "analysis/Block2d.h"

#include <string>
#include <vector>

/**
    Writers of the small binary files into which the analyses dump their intermediate data (beat
    times, constant-Q spectra, chroma). Every file is a four-letter tag, a 16-bit word 1, a few header
    values and one or more typed arrays, little-endian and unpadded. A matrix is stored as the caller
    holds it, row after row.

    Each writer first creates the missing folders of the path's parent (a folder that cannot be made
    throws std::filesystem::filesystem_error), then writes a temporary file beside the target and
    renames it over the target, so that a failed write never replaces a good file with a part of one.
    A failure is reported on standard error as "ERROR: <writer> failed to write file: <path>" and
    gives false. Any thread may call them.
*/

/** "vect": the values as 32-bit floats. */
bool WriteVector (const std::string& path, const std::vector<float>& values);

/** "pspc": a spectrum with its frame period (seconds), lowest and highest frequency (Hz) and
    frequency resolution (bins per octave, or per semitone, as the caller chooses). */
bool WritePitchSpectrum (const std::string& path, const Block2d<float>& spectrum, float framePeriod,
                         float lowestFrequency, float highestFrequency, int frequencyResolution);

/** "bchr": beat-synchronous chroma, one row per beat, with the beats' times in seconds. */
bool WriteChroma (const std::string& path, const Block2d<float>& chroma, const std::vector<double>& beatTimes);

/** Frame chroma, one row per frame, with the frame period in seconds. Tagged "pspc" like a pitch
    spectrum, but with the frame period as its only header value. */
bool WriteChroma (const std::string& path, const Block2d<float>& chroma, float framePeriod);
