/*
 * Cuts a string at one delimiter character. SplitString keeps every piece, empty ones included,
 * while TokenizeString skips runs of delimiters.
 */
#include "analysis/chords/TextSplitting.h"

std::vector<std::string> SplitString (const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;

    // "a,,b" split at ',' gives "a", "", "b", and an empty text gives one empty piece.
    for (auto end = text.find (delimiter); end != std::string::npos; end = text.find (delimiter, start))
    {
        pieces.push_back (text.substr (start, end - start));
        start = end + 1;
    }

    pieces.push_back (text.substr (start));
    return pieces;
}

void TokenizeString (const std::string& text, char delimiter, std::vector<std::string>& tokens)
{
    tokens.clear();
    std::string::size_type start = 0;

    // "/a//b/" gives "a" and "b", and an empty or all-delimiter text leaves tokens empty.
    while ((start = text.find_first_not_of (delimiter, start)) != std::string::npos)
    {
        const auto end = text.find (delimiter, start);
        tokens.push_back (text.substr (start, end - start));

        if (end == std::string::npos)
            break;

        // The next find_first_not_of skips this delimiter and any that follow it.
        start = end;
    }
}
