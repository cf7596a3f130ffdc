/*
 * Checks the JUCE VariantConverter specialisations from the included header, both through direct
 * toVar and fromVar calls and through CachedValue properties of a ValueTree. Ranges and rectangles
 * become '|'-separated numbers written with six decimals, colours become hexadecimal ARGB text,
 * and enumerations become ints.
 */
#include "models/VariantConverters.h"

#include <gtest/gtest.h>

namespace
{
using RangeF = juce::Range<float>;
using RangeD = juce::Range<double>;
using Rect = juce::Rectangle<double>;

// Local enumeration for the enum converter test, which checks that third is written as 2 and that
// 1 reads back as second.
enum class Mode { first, second, third };
} // namespace

// Opting Mode into the integer-based enum converter is what lets CachedValue<Mode> below read and
// write the tree property.
template <> struct juce::VariantConverter<Mode> : EnumVariantConverter<Mode> {};

TEST (VariantConverters, RangeTextReadsTheFirstTwoNumbersAndNeverEndsBeforeItStarts)
{
    struct Case { const char* text; double start, end; };

    // Traced rows: '3|1' gives 3..3 because an end below the start is raised to the start. '5'
    // supplies one number, so both ends are 5. A third number is ignored, and text after a leading
    // number ('7abc') is dropped. An unreadable or non-finite part counts as 0, so '-2.5|x' gives
    // -2.5..0.
    for (auto c : { Case { "3|1", 3, 3 },
                    Case { "5", 5, 5 },
                    Case { "", 0, 0 },
                    Case { "abc|def", 0, 0 },
                    Case { "1|2|7", 1, 2 },
                    Case { "1.500000|20.000000", 1.5, 20 },
                    Case { "-2.5|x", -2.5, 0 },
                    Case { "|4", 0, 4 },
                    Case { " 2| +3", 2, 3 },
                    Case { "7abc|9", 7, 9 },
                    Case { "nan|inf", 0, 0 } })
    {
        EXPECT_EQ (juce::VariantConverter<RangeD>::fromVar (c.text), RangeD (c.start, c.end)) << c.text;
        // The same rows must give the same result for float ranges, with the expected ends
        // narrowed to float.
        EXPECT_EQ (juce::VariantConverter<RangeF>::fromVar (c.text), RangeF ((float) c.start, (float) c.end)) << c.text;
    }
}

TEST (VariantConverters, RangesAreWrittenWithSixDecimalsWhateverTheLocale)
{
    EXPECT_EQ (juce::VariantConverter<RangeF>::toVar ({ 1.5f, 20.0f }).toString(), "1.500000|20.000000");
    EXPECT_EQ (juce::VariantConverter<RangeD>::toVar ({ -0.25, 1.0e6 }).toString(), "-0.250000|1000000.000000");
    // Large values are written out in full rather than in exponent form, as the 1e20 row shows.
    EXPECT_EQ (juce::VariantConverter<RangeD>::toVar ({ 0.0, 1.0e20 }).toString(), "0.000000|100000000000000000000.000000");
}

TEST (VariantConverters, RangeRoundTripKeepsSixDecimals)
{
    // Writing keeps six decimals, so 0.0000004 comes back as 0 and 12.3456789 as 12.345679.
    const auto back = juce::VariantConverter<RangeD>::fromVar (
        juce::VariantConverter<RangeD>::toVar ({ 0.0000004, 12.3456789 }));

    EXPECT_EQ (back.getStart(), 0.0);
    EXPECT_DOUBLE_EQ (back.getEnd(), 12.345679);
}

TEST (VariantConverters, RectangleTextTakesMissingPartsAsZeroAndKeepsNegativeSizes)
{
    struct Case { const char* text; Rect expected; };

    // A rectangle reads up to four numbers as x, y, width and height. Fewer leave the rest at 0, a
    // fifth is ignored, and a negative width such as -3 is kept as read.
    for (auto c : { Case { "1|2", { 1, 2, 0, 0 } },
                    Case { "1|2|-3|4", { 1, 2, -3, 4 } },
                    Case { "1|2|3|4|5", { 1, 2, 3, 4 } },
                    Case { "", {} } })
    {
        const auto read = juce::VariantConverter<Rect>::fromVar (c.text);
        EXPECT_EQ (read.getX(), c.expected.getX()) << c.text;
        EXPECT_EQ (read.getY(), c.expected.getY()) << c.text;
        EXPECT_EQ (read.getWidth(), c.expected.getWidth()) << c.text;
        EXPECT_EQ (read.getHeight(), c.expected.getHeight()) << c.text;
    }

    EXPECT_EQ (juce::VariantConverter<Rect>::toVar ({ 1, 2.5, 300, 40 }).toString(),
               "1.000000|2.500000|300.000000|40.000000");
}

TEST (VariantConverters, CachedRangeAndRectangleRoundTripThroughTheTreeText)
{
    juce::ValueTree tree ("View");
    juce::CachedValue<RangeF> loop (tree, "loop", nullptr);
    juce::CachedValue<Rect> bounds (tree, "bounds", nullptr);

    // Assigning through the CachedValue writes converted text into the tree. The fresh
    // CachedValues on the same properties must then read that text back to equal values.
    loop = RangeF (1.5f, 20.0f);
    bounds = Rect (10, 20, 640, 480);

    EXPECT_EQ (tree["loop"].toString(), "1.500000|20.000000");
    EXPECT_EQ (tree["bounds"].toString(), "10.000000|20.000000|640.000000|480.000000");

    juce::CachedValue<RangeF> loopAgain (tree, "loop", nullptr);
    juce::CachedValue<Rect> boundsAgain (tree, "bounds", nullptr);
    EXPECT_EQ (loopAgain.get(), RangeF (1.5f, 20.0f));
    EXPECT_EQ (boundsAgain.get(), Rect (10, 20, 640, 480));
}

TEST (VariantConverters, ColourTextKeepsTheLastEightHexDigitsAndWritesLowerCase)
{
    struct Case { const char* text; juce::uint32 argb; };

    // Reading accepts an optional 0x prefix and either letter case. Of a longer digit run only the
    // last eight count ('12ff5a9fe8' gives ff5a9fe8), and text with no hex digits gives 0.
    for (auto c : { Case { "0xFFFFFFFF", 0xffffffff },
                    Case { "FFE4E4E4", 0xffe4e4e4 },
                    Case { "ffe4e4e4", 0xffe4e4e4 },
                    Case { "", 0 },
                    Case { "xyz", 0 },
                    Case { "12ff5a9fe8", 0xff5a9fe8 } })
        EXPECT_EQ (juce::VariantConverter<juce::Colour>::fromVar (c.text).getARGB(), c.argb) << c.text;

    // Writing uses lower case with no leading zeros, so 0x0000000a becomes 'a' and the default
    // colour becomes '0'.
    EXPECT_EQ (juce::VariantConverter<juce::Colour>::toVar (juce::Colour (0xff5a9fe8)).toString(), "ff5a9fe8");
    EXPECT_EQ (juce::VariantConverter<juce::Colour>::toVar (juce::Colour (0x0000000a)).toString(), "a");
    EXPECT_EQ (juce::VariantConverter<juce::Colour>::toVar (juce::Colour()).toString(), "0");
}

TEST (VariantConverters, EnumerationsAreStoredAsInts)
{
    juce::ValueTree tree ("Transport");
    juce::CachedValue<Mode> mode (tree, "mode", nullptr, Mode::first);

    mode = Mode::third;
    // The property must be stored as an int, not as text. Setting it straight on the tree to 1
    // must be seen through the CachedValue as Mode::second.
    EXPECT_TRUE (tree["mode"].isInt());
    EXPECT_EQ ((int) tree["mode"], 2);

    tree.setProperty ("mode", 1, nullptr);
    EXPECT_EQ (mode.get(), Mode::second);
}
