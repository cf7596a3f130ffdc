#include "audio/LockFreeMidiCollector.h"

LockFreeMidiCollector::LockFreeMidiCollector()
{
    lastBlockTime = juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void LockFreeMidiCollector::reset()
{
    // Called as the device starts, never from its callback: keeping senders out for a moment is fine.
    const juce::SpinLock::ScopedLockType sl (senderLock);
    fifo.reset();
    lastBlockTime = juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void LockFreeMidiCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    if (size <= 0 || size > 3)
        return;

    const juce::SpinLock::ScopedLockType sl (senderLock);
    fifo.write (1).forEach ([&] (int index)
    {
        auto& entry = entries[(size_t) index];
        entry.time = message.getTimeStamp();
        entry.size = size;
        std::copy_n (message.getRawData(), size, entry.bytes);
    });
}

void LockFreeMidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& buffer, int numSamples)
{
    buffer.clear();

    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto elapsed = juce::jmax (1.0e-6, now - lastBlockTime);
    lastBlockTime = now;

    if (numSamples <= 0)
        return;

    // Arrival times since the previous block map onto this block, earliest first; anything older
    // goes to its start.
    const auto blockStart = now - elapsed;
    fifo.read (fifo.getNumReady()).forEach ([&] (int index)
    {
        const auto& entry = entries[(size_t) index];
        const auto position = (int) ((entry.time - blockStart) / elapsed * numSamples);
        buffer.addEvent (entry.bytes, entry.size, juce::jlimit (0, numSamples - 1, position));
    });
}
