#pragma once

#include <functional>

/** How the settings pages reach the views that only pick a setting up when they are built or told.
    The workspace fills these in while it exists and empties them when it goes; an empty hook is
    skipped, so the pages work (and only write the settings) before the workspace is built. */
struct SettingsViewHooks
{
    /** The lane scale factor changed: the main panels rebuild their layout and re-lay out, and the
        waveform work area re-lays out. */
    std::function<void()> laneScaleChanged;

    /** The workspace applies a new bottom-panel scale. */
    std::function<void (float scale)> bottomPanelScaleChanged;

    /** The section lane repaints: its markers read "ShowNumBarsInSection" when they paint. */
    std::function<void()> sectionLaneNeedsRepaint;
};
