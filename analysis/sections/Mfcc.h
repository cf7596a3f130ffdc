#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Mel-frequency cepstral coefficients of a signal, one vector of nMfcc values per frame.

    Centred frames of nfft samples every hop samples, the signal mirrored at both ends ("reflect", the
    only padding mode; the edge sample is not repeated), a periodic Hann window, the power spectrum, a
    Slaney-scale mel filter bank of nMels area-normalised triangles from 0 Hz to fmax, decibels with an
    80 dB floor below the loudest value, and an orthonormal type-II DCT. There are 1 + n / hop frames for
    an even nfft. An empty signal gives no frames. Throws std::invalid_argument for another padding mode
    or sizes that are not positive (nMfcc must not exceed nMels). Any thread. */
void ComputeMfcc (std::vector<std::vector<float>>& out, const float* begin, const float* end, int sampleRate, int nfft,
                  int hop, const std::string& padMode, int nMels, int fmax, int nMfcc);

/** The n samples with p samples mirrored on each side, the edge sample not repeated (1..5 with p = 2
    gives 3 2 1 2 3 4 5 4 3). Signals shorter than the mirror reflect back and forth, so every position
    reads a real sample. */
std::vector<float> ReflectPadded (const float* x, int64_t n, int p);
