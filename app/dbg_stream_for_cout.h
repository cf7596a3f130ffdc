#pragma once

#include <mutex>
#include <streambuf>
#include <string>

/** The buffer behind std::cout once the log is open: it collects what is written and hands the
    whole text to the log as one message at every flush (std::endl, std::flush).

    Any thread may write: the buffer keeps no put area of the stream's, so every character goes
    through overflow or xsputn, and both take the buffer's lock, as does the flush. Text from a
    background thread therefore cannot tear the text of the message thread; lines written by two
    threads at once may still interleave piece by piece, as on any shared stream.
*/
class dbg_stream_for_cout : public std::streambuf
{
public:
    dbg_stream_for_cout();

    /** The one instance that start-up installs into std::cout; it lives as long as the process. */
    static dbg_stream_for_cout& get();

    /** Makes the instance the buffer of std::cout and clears the stream's state. */
    static void installForCout();

protected:
    /** Sends the buffered text (possibly empty) to the log as one message and empties the buffer. */
    int sync() override;

    std::streamsize xsputn (const char_type* text, std::streamsize count) override;
    int_type overflow (int_type character) override;

private:
    std::mutex m_lock;
    std::string m_text;
};
