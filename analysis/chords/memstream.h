#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

/** A read-only stream buffer over a fixed byte range, which it neither copies nor owns. */
class membuf : public std::streambuf
{
public:
    membuf (const void* bytes, size_t size)
    {
        auto* begin = const_cast<char*> (static_cast<const char*> (bytes));
        setg (begin, begin, begin + size);
    }
};

/** An input stream over a fixed byte range (such as a built-in resource) that reads the bytes where
    they lie. The bytes must outlive the stream. */
class memstream : private membuf, public std::istream
{
public:
    memstream (const void* bytes, size_t size)
        : membuf (bytes, size), std::istream (static_cast<std::streambuf*> (this))
    {
    }
};
