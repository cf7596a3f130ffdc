#pragma once

#include <cstdint>

/** The settings of the tuning estimator: transform length and the frequency band whose partials vote.

    Candidates below `lowRampStartHz` or above `highRampEndHz` are dropped; between the two low values
    and between the two high values their weights ramp up and down, so that the band's edges count less.
*/
struct TuningParameters
{
    int32_t fftLength = 4096;     ///< N: window N / 2, hop N / 4
    double lowRampStartHz = 100.0;
    double lowRampEndHz = 200.0;
    double highRampStartHz = 800.0;
    double highRampEndHz = 1600.0; ///< also sets the highest bin analysed
};
