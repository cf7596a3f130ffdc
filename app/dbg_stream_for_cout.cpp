/*
 * Routes everything written to std::cout into the JUCE log. installForCout swaps the stream's
 * buffer for a singleton that lives for the whole process. Writes collect in a string under a
 * mutex through overflow and xsputn, and each flush (sync) sends what has collected to
 * juce::Logger as one message.
 */
#include "app/dbg_stream_for_cout.h"

#include <juce_core/juce_core.h>

#include <iostream>

dbg_stream_for_cout::dbg_stream_for_cout()
{
    setp (nullptr, nullptr);
}

dbg_stream_for_cout& dbg_stream_for_cout::get()
{
    // Never destroyed: std::cout may be flushed during static destruction.
    static auto* instance = new dbg_stream_for_cout();
    return *instance;
}

void dbg_stream_for_cout::installForCout()
{
    std::cout.rdbuf (&get());
    std::cout.clear();
}

int dbg_stream_for_cout::sync()
{
    std::string text;
    {
        const std::lock_guard<std::mutex> lock (m_lock);
        // Swapping moves the text out and leaves the buffer empty in one step, so the lock is held
        // only for an instant.
        text.swap (m_text);
    }

    // Logged outside the lock: a logger that itself writes to std::cout must not deadlock.
    juce::Logger::writeToLog (juce::String::fromUTF8 (text.data(), (int) text.size()));
    // Returning 0 tells the stream that the flush succeeded.
    return 0;
}

std::streamsize dbg_stream_for_cout::xsputn (const char_type* text, std::streamsize count)
{
    const std::lock_guard<std::mutex> lock (m_lock);
    m_text.append (text, (size_t) count);
    return count;
}

dbg_stream_for_cout::int_type dbg_stream_for_cout::overflow (int_type character)
{
    // EOF carries no character: report success and store nothing.
    if (traits_type::eq_int_type (character, traits_type::eof()))
        return traits_type::not_eof (character);

    const std::lock_guard<std::mutex> lock (m_lock);
    m_text.push_back (traits_type::to_char_type (character));
    return character;
}
