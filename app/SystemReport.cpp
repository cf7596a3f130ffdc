/*
 * Builds the machine report written at the start of each log. gather() collects facts from files
 * under /proc, /sys and /etc, from JUCE's SystemStats, the file-system roots and the desktop's
 * displays. describe() turns them into three messages: the system name, a CPU line and a detailed
 * block. writeToLog sends each message to the current logger. Keeping gathering apart from
 * formatting lets describe be fed any Facts. Display numbers are formatted in the classic locale,
 * so the log reads the same under every user locale.
 */
#include "app/SystemReport.h"

#include <iomanip>
#include <sstream>

namespace
{
juce::String readFirstLine (const juce::File& file)
{
    // Files under /proc and /sys report a size of 0, so they are read as a stream.
    juce::FileInputStream in (file);
    // Only the first line is used: it is trimmed and stripped of NUL characters, which some of
    // these kernel files put at the end of their text. A file that cannot be opened gives an empty
    // string.
    return in.openedOk() ? in.readNextLine().trim().removeCharacters (juce::String::charToString (0)) : juce::String();
}

// Returns the value of the first line that begins with KEY=, unquoted, e.g. PRETTY_NAME="Example
// OS 1" gives Example OS 1. A missing file or key gives an empty string.
juce::String readOsReleaseValue (const juce::String& key)
{
    juce::StringArray lines;
    juce::File ("/etc/os-release").readLines (lines);

    for (const auto& line : lines)
        if (line.startsWith (key + "="))
            return line.fromFirstOccurrenceOf ("=", false, false).unquoted();

    return {};
}

juce::String describeSystem()
{
    // The kernel release follows "Linux "; an unreadable file leaves just "Linux " with its
    // trailing space.
    auto text = juce::String ("Linux ") + readFirstLine (juce::File ("/proc/sys/kernel/osrelease"));

    // The distribution is appended in parentheses only when os-release names one.
    if (const auto distribution = readOsReleaseValue ("PRETTY_NAME"); distribution.isNotEmpty())
        text << " (" << distribution << ")";

    return text;
}

juce::String readDeviceType()
{
    // The DMI product name is tried first, then the device-tree model. The first non-empty one
    // wins, and when both are missing the result is empty.
    for (auto path : { "/sys/class/dmi/id/product_name", "/proc/device-tree/model" })
        if (const auto model = readFirstLine (juce::File (path)); model.isNotEmpty())
            return model;

    return {};
}

juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}
} // namespace

SystemReport::Facts SystemReport::gather()
{
    using Stats = juce::SystemStats;

    Facts facts;
    facts.systemName = describeSystem();
    // Each SystemStats query is stored as it returns, so a value the platform cannot tell shows as
    // 0 or empty.
    facts.cpuMHz = Stats::getCpuSpeedInMegahertz();
    facts.numLogicalCpus = Stats::getNumCpus();
    facts.memoryMB = Stats::getMemorySizeInMegabytes();
    facts.deviceType = readDeviceType();
    facts.cpuVendor = Stats::getCpuVendor();
    facts.cpuModel = Stats::getCpuModel();
    facts.hasSSE = Stats::hasSSE();
    facts.hasSSE2 = Stats::hasSSE2();
    facts.hasSSE3 = Stats::hasSSE3();
    facts.hasSSSE3 = Stats::hasSSSE3();
    facts.hasSSE41 = Stats::hasSSE41();
    facts.hasSSE42 = Stats::hasSSE42();
    facts.hasAVX2 = Stats::hasAVX2();
    facts.hasNeon = Stats::hasNeon();
    facts.userRegion = Stats::getUserRegion();
    facts.userLanguage = Stats::getUserLanguage();
    facts.displayLanguage = Stats::getDisplayLanguage();

    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots (roots);
    for (const auto& root : roots)
        facts.fileSystemRoots.add (root.getFullPathName());

    // Free space on the volume that holds the home folder, which may differ from the volume of the
    // song folders.
    facts.freeBytesInHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getBytesFreeOnVolume();

    // One entry per display the desktop lists, kept in its order; describe numbers them in that
    // same order.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        facts.displays.push_back ({ display.totalArea, display.userArea, display.dpi, display.scale, display.isMain });

    return facts;
}

juce::StringArray SystemReport::describe (const Facts& facts)
{
    // Lines inside the detailed block are joined with CRLF, so the whole block stays one log
    // message with its own line breaks.
    const juce::String crlf ("\r\n");

    juce::String cpu;
    // For example, 2400 MHz, 8 logical CPUs and 16000 MB give "CPU: 2400MHz  Cores: 8  16000MB".
    cpu << "CPU: " << facts.cpuMHz << "MHz  Cores: " << facts.numLogicalCpus << "  " << facts.memoryMB << "MB";

    juce::String details;
    details << "Device type:      " << facts.deviceType << crlf
            << "CPU vendor:       " << facts.cpuVendor << crlf
            << "CPU model:        " << facts.cpuModel << crlf
            << "CPU has SSE:      " << yesNo (facts.hasSSE) << crlf
            << "CPU has SSE2:     " << yesNo (facts.hasSSE2) << crlf
            << "CPU has SSE3:     " << yesNo (facts.hasSSE3) << crlf
            << "CPU has SSSE3:    " << yesNo (facts.hasSSSE3) << crlf
            << "CPU has SSE4.1:   " << yesNo (facts.hasSSE41) << crlf
            << "CPU has SSE4.2:   " << yesNo (facts.hasSSE42) << crlf
            << "CPU has AVX2:     " << yesNo (facts.hasAVX2) << crlf
            << "CPU has Neon:     " << yesNo (facts.hasNeon) << crlf
            << "User region:      " << facts.userRegion << crlf
            << "User language:    " << facts.userLanguage << crlf
            << "Display language: " << facts.displayLanguage << crlf
            << "File System roots: " << facts.fileSystemRoots.joinIntoString (", ") << crlf
            << "Free space in home folder: " << juce::File::descriptionOfSizeInBytes (facts.freeBytesInHome) << crlf;

    int number = 0;
    for (const auto& display : facts.displays)
    {
        // Displays are numbered from 1 and the main one is marked, e.g. two displays with the
        // second one main give "Display 1:" and "Display 2 (main):".
        details << "Display " << ++number << (display.isMain ? " (main)" : "") << ":" << crlf
                << "  Total area: " << display.totalArea.toString() << crlf
                << "  User area:  " << display.userArea.toString() << crlf
                << "  DPI: " << formatNumber (display.dpi) << crlf
                << "  Scale: " << formatNumber (display.scale) << crlf;
    }

    // The orientation line is fixed text; nothing is queried for it.
    details << "Orientation: Upright" << crlf << crlf;

    // The three messages, in the order writeToLog writes them.
    return { facts.systemName, cpu, details };
}

void SystemReport::writeToLog()
{
    // Each of the three messages becomes its own log entry.
    for (const auto& message : describe (gather()))
        juce::Logger::writeToLog (message);
}

juce::String SystemReport::formatNumber (double value)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot under any user locale, so 1.5 stays "1.5"
    // and never becomes "1,5".
    text.imbue (std::locale::classic());
    // Six significant digits in the default float format drops trailing zeros: 96.0 gives "96",
    // 1.25 gives "1.25" and 1.0/3 gives "0.333333".
    text << std::setprecision (6) << value;
    return text.str();
}
