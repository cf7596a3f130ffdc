#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport
{
/** Collects what is written to std::cerr while it lives, and gives the stream back even when a test
    leaves early. */
class CapturedErrors
{
public:
    CapturedErrors() : previous (std::cerr.rdbuf (text.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf (previous); }

    std::string get() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace testsupport
