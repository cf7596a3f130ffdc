/*
 * Tests the application log file, the stream buffer that forwards standard output into it, and the
 * system report that describes the machine. AppLog::open creates a file named after the start time
 * in the given folder and writes a banner, and a second call in the same second gets its own file.
 * dbg_stream_for_cout collects characters and, at each flush, passes them as one message to the
 * current juce::Logger, or to standard error when none is installed. SystemReport::describe turns
 * a Facts record into three log messages, while gather fills Facts from the running machine.
 */
#include "app/AppLog.h"
#include "app/SystemReport.h"
#include "app/dbg_stream_for_cout.h"

#include "support/CapturedErrors.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace
{
/** Installs a logger for the test's scope and takes it away again. */
struct ScopedLogger
{
    // Remembers the logger that was current so the destructor can put it back, which keeps later
    // tests from writing into a logger this test has destroyed.
    explicit ScopedLogger (juce::Logger* logger) : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (logger); }
    ~ScopedLogger() { juce::Logger::setCurrentLogger (previous); }
    juce::Logger* previous;
};
} // namespace

TEST (AppLog, TwoRunsInTheSameSecondGetTwoFilesEachWithTheBanner)
{
    const auto folder = testsupport::freshOutputFolder ("AppLog").getChildFile ("BrevantSound/Quavero/logs");
    // juce::Time counts months from zero, so month 11 is December, which is why the expected file
    // names read 2025-12-13.
    const auto start = juce::Time (2025, 11, 13, 9, 42, 7);

    auto first = AppLog::open (folder, start);
    auto second = AppLog::open (folder, start);

    EXPECT_EQ (first->getLogFile().getFileName(), "Quavero 5_2025-12-13_09-42-07.txt");
    // Both opens use the same start time, so the second name collides with the first and gets the
    // " (2)" suffix instead of overwriting it.
    EXPECT_EQ (second->getLogFile().getFileName(), "Quavero 5_2025-12-13_09-42-07 (2).txt");

    const auto text = second->getLogFile().loadFileAsString();
    // The banner opens with CR LF, a row of 58 asterisks, then the product line with the
    // compiler's __DATE__, each line ending in CR LF.
    EXPECT_TRUE (text.startsWith ("\r\n" + juce::String::repeatedString ("*", 58) + "\r\nQuavero 5 5.0.03  ---  Build date: " + __DATE__ + "\r\n"))
        << text;
    EXPECT_TRUE (text.contains ("\r\nLog started: "));
    // The logger's own CR LF after the banner leaves an empty line.
    EXPECT_TRUE (text.endsWith ("m\r\n\r\n")) << text;
}

TEST (AppLog, StandardOutputReachesTheLogAtEveryFlush)
{
    const auto folder = testsupport::freshOutputFolder ("AppLogCout");
    auto logger = AppLog::open (folder, juce::Time::getCurrentTime());
    // The file's size before anything is written marks where the banner ends, so the substring
    // below sees only what this test sent.
    const auto bannerLength = logger->getLogFile().getSize();

    dbg_stream_for_cout buffer;
    std::ostream out (&buffer);
    {
        // Only inside this block is the file logger current; leaving it restores whatever logger
        // was installed before.
        ScopedLogger installed (logger.get());
        // std::endl writes the line feed and flushes, so "abc\n" becomes one message, and the
        // logger then adds its own CR LF.
        out << "abc" << std::endl;
        out << std::flush;
    }

    // One message "abc\n" with the logger's CR LF, then an empty message for the empty flush.
    const auto text = logger->getLogFile().loadFileAsString().substring ((int) bannerLength);
    EXPECT_EQ (text, "abc\n\r\n\r\n");

    // With no logger the text goes to standard error with a single line feed.
    testsupport::CapturedErrors errors;
    // Declared after the capture, so it is destroyed first and the previous logger is back before
    // standard error is released.
    ScopedLogger none (nullptr);
    out << "late" << std::flush;
    EXPECT_EQ (errors.get(), "late\n");
}

TEST (AppLog, StandardOutputFromSeveralThreadsLosesNothing)
{
    testsupport::LogCapture log;
    dbg_stream_for_cout buffer;
    std::ostream out (&buffer);

    // 8 threads times 50000 lines of 11 characters each gives 4,400,000 characters; a bare "\n"
    // does not flush the stream, so all of it stays in the buffer until the explicit flush below.
    constexpr int threads = 8, lines = 50000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&out] { for (int i = 0; i < lines; ++i) out << "0123456789\n"; });
    for (auto& writer : writers)
        writer.join();

    out << std::flush;
    // Exactly one message shows the writing threads never triggered a flush of their own.
    ASSERT_EQ (log.getLines().size(), 1);
    const auto text = log.getLines()[0];
    EXPECT_EQ (text.length(), threads * lines * 11);
    // With the line feeds removed, any character lost or torn out of a "0123456789" run would
    // break the repeated pattern.
    EXPECT_EQ (text.removeCharacters ("\n"), juce::String::repeatedString ("0123456789", threads * lines));
}

TEST (SystemReport, DescribesEveryDisplayAndMarksOnlyTheMainOne)
{
    SystemReport::Facts facts;
    facts.systemName = "Linux 6.1.0";
    facts.cpuMHz = 2400;
    facts.numLogicalCpus = 8;
    facts.memoryMB = 16384;
    facts.hasSSE2 = true;
    facts.fileSystemRoots = { "/" };
    // 182.4 times 1024 cubed bytes; the report prints this as "182.4 GB", so its GB counts units
    // of 1024 cubed bytes.
    facts.freeBytesInHome = (juce::int64) (182.4 * 1024 * 1024 * 1024);
    // Each display gives total area, user area, DPI, scale and whether it is the main one; only
    // the first is marked main.
    facts.displays = { { { 0, 0, 1512, 982 }, { 0, 25, 1512, 957 }, 72.0, 2.0, true },
                       { { 1512, 0, 1920, 1080 }, { 1512, 0, 1920, 1080 }, 96.0, 1.5, false } };

    // The first message is the system name, the second the CPU summary line, and the third a CR LF
    // separated block of details.
    const auto messages = SystemReport::describe (facts);
    ASSERT_EQ (messages.size(), 3);
    EXPECT_EQ (messages[0], "Linux 6.1.0");
    EXPECT_EQ (messages[1], "CPU: 2400MHz  Cores: 8  16384MB");

    const auto details = messages[2];
    // hasSSE is never set here, so its default false shows as "no" while the set hasSSE2 shows as
    // "yes".
    for (auto line : { "CPU has SSE:      no\r\n", "CPU has SSE2:     yes\r\n", "File System roots: /\r\n",
                       "Free space in home folder: 182.4 GB\r\n",
                       "Display 1 (main):\r\n  Total area: 0 0 1512 982\r\n  User area:  0 25 1512 957\r\n  DPI: 72\r\n  Scale: 2\r\n",
                       "Display 2:\r\n  Total area: 1512 0 1920 1080\r\n  User area:  1512 0 1920 1080\r\n  DPI: 96\r\n  Scale: 1.5\r\n" })
        EXPECT_TRUE (details.contains (line)) << line;

    EXPECT_TRUE (details.startsWith ("Device type:      "));
    EXPECT_TRUE (details.endsWith ("Orientation: Upright\r\n\r\n"));
    // Checks the order of two detail lines, not only that both are present.
    EXPECT_LT (details.indexOf ("User region:"), details.indexOf ("Display language:"));
}

TEST (SystemReport, ReadsThisMachine)
{
    // Reads the real machine, so these checks expect a Linux host with one root and at least one
    // display.
    const auto facts = SystemReport::gather();

    EXPECT_TRUE (facts.systemName.startsWith ("Linux "));
    EXPECT_GT (facts.numLogicalCpus, 0);
    EXPECT_GT (facts.memoryMB, 0);
    EXPECT_EQ (facts.fileSystemRoots, juce::StringArray { "/" });
    EXPECT_GT (facts.freeBytesInHome, 0);
    EXPECT_FALSE (facts.displays.empty());
    // Six significant digits are kept: 1.23456789 rounds to 1.23457.
    EXPECT_EQ (SystemReport::formatNumber (1.23456789), "1.23457");
}
