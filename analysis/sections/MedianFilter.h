#pragma once

/** Writes count running medians of the input to output (which may be the input): output[i] is the
    value of rank floor(window / 2) among input[i - window / 2 .. i + (window - 1) / 2], the borders
    mirrored with the edge sample repeated. So an odd window is centred and an even one reaches one
    sample further left and takes the upper middle value. Window 0 leaves output untouched, window 1
    copies. Needs count >= window / 2; a shorter sequence or a negative window leaves output untouched. */
void MedianFilter (const float* input, int count, int window, float* output);
