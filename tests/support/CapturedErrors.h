#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport
{
/** Collects what is written to std::cerr (or another standard stream) while it lives, and gives the
    stream back even when a test leaves early. */
class CapturedErrors
{
public:
    explicit CapturedErrors (std::ostream& captured = std::cerr) : stream (captured), previous (stream.rdbuf (text.rdbuf())) {}
    ~CapturedErrors() { stream.rdbuf (previous); }

    std::string get() const { return text.str(); }

private:
    std::ostringstream text;
    std::ostream& stream;
    std::streambuf* previous;
};
} // namespace testsupport
