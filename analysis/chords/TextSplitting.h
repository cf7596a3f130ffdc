#pragma once

#include <string>
#include <vector>

/** Cutting byte strings at a one-byte delimiter, the two ways the program needs.

    SplitString keeps empty pieces, so that positions in list-valued fields survive;
    TokenizeString drops them, for word-like tokens such as chord qualities split at "/".
*/

/** The pieces between delimiters, in order, empty ones included: n delimiters give n + 1 pieces. */
std::vector<std::string> SplitString (const std::string& text, char delimiter);

/** Clears tokens, then appends the non-empty pieces between delimiters, in order. */
void TokenizeString (const std::string& text, char delimiter, std::vector<std::string>& tokens);
