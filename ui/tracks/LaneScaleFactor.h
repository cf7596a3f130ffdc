#pragma once

/** The lane scale factor: one process-wide single-precision number, the current value of the setting
    "MarkerTracksScaleFactor" (1.0 until start-up sets it). Lanes and the work area read it each time
    they size or paint themselves, never keeping a copy, so a change from the settings takes effect at
    their next layout. Message thread only. */
float getLaneScaleFactor() noexcept;

/** Sets the lane scale factor; callers then lay the lanes out again. */
void setLaneScaleFactor (float factor) noexcept;
