/*
 * Checks two splitters on a single separator character. SplitString keeps every piece, including
 * empty ones, so k separators give k + 1 pieces and an empty text gives one empty piece.
 * TokenizeString drops empty pieces and replaces whatever the output held.
 */
#include "analysis/chords/TextSplitting.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::string>;

TEST (TextSplitting, SplitStringKeepsEveryPieceIncludingEmptyOnes)
{
    struct Case { std::string text; Pieces expected; };

    // Each case uses ',' as the separator when its text contains one, and '/' otherwise.
    for (const auto& c : { Case { "", { "" } },
                           Case { "4/4", { "4", "4" } },
                           Case { "a,,b", { "a", "", "b" } },
                           Case { ",a,", { "", "a", "" } },
                           Case { "maj", { "maj" } } })
        EXPECT_EQ (SplitString (c.text, c.text.find (',') != std::string::npos ? ',' : '/'), c.expected) << c.text;
}

TEST (TextSplitting, TokenizeStringDropsEmptyPiecesAndClearsTheOutputFirst)
{
    struct Case { std::string text; Pieces expected; };

    for (const auto& c : { Case { "", {} },
                           Case { "///", {} },
                           Case { "maj/b7", { "maj", "b7" } },
                           Case { "maj", { "maj" } },
                           Case { "//C:maj//3/", { "C:maj", "3" } } })
    {
        // The stale entry shows that the output is cleared before tokens are added.
        Pieces tokens { "left over" };
        TokenizeString (c.text, '/', tokens);
        EXPECT_EQ (tokens, c.expected) << c.text;
    }
}
