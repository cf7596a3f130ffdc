#include "audio/DspCommandQueue.h"

DspCommandQueue::DspCommandQueue() = default;
DspCommandQueue::~DspCommandQueue() = default;

bool DspCommandQueue::push (DspCommand::Ptr& command) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;

    // The slot was emptied by pop, so this assignment never releases anything.
    slots[(size_t) (size1 > 0 ? start1 : start2)] = std::move (command);
    fifo.finishedWrite (1);
    return true;
}

DspCommand::Ptr DspCommandQueue::pop() noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return nullptr;

    // Moving leaves the slot empty: the queue keeps no reference that the producer could release.
    DspCommand::Ptr command = std::move (slots[(size_t) (size1 > 0 ? start1 : start2)]);
    fifo.finishedRead (1);
    return command;
}

int DspCommandQueue::getNumReady() const noexcept
{
    return fifo.getNumReady();
}
