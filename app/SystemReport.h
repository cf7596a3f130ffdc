#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The report on the machine that opens every log: operating system, processor, memory, locale,
    disks and displays. The facts come from /proc, /sys, statfs, the locale and JUCE; a value that
    cannot be read is reported as what its query returns (empty or 0). Message thread only
    (the display list belongs to the desktop). */
class SystemReport
{
public:
    struct Display
    {
        juce::Rectangle<int> totalArea;
        juce::Rectangle<int> userArea;
        double dpi = 0.0;
        double scale = 1.0;
        bool isMain = false;
    };

    struct Facts
    {
        juce::String systemName;   // e.g. "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))"
        int cpuMHz = 0;
        int numLogicalCpus = 0;
        int memoryMB = 0;
        juce::String deviceType;
        juce::String cpuVendor;
        juce::String cpuModel;
        bool hasSSE = false, hasSSE2 = false, hasSSE3 = false, hasSSSE3 = false;
        bool hasSSE41 = false, hasSSE42 = false, hasAVX2 = false, hasNeon = false;
        juce::String userRegion;
        juce::String userLanguage;
        juce::String displayLanguage;
        juce::StringArray fileSystemRoots;
        juce::int64 freeBytesInHome = 0;
        std::vector<Display> displays;
    };

    /** Reads the facts of this machine. */
    static Facts gather();

    /** The three log messages of the report, in the order they are written. */
    static juce::StringArray describe (const Facts& facts);

    /** Gathers and logs the report. */
    static void writeToLog();

    /** A number in its shortest general form with at most six significant digits ("72", "1.5"). */
    static juce::String formatNumber (double value);
};
