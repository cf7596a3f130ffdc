/*
 * Stores the command's category, code and two values; destruction is defaulted.
 */
#include "audio/DspCommand.h"

DspCommand::DspCommand (int categoryToUse, int codeToUse, float firstValue, float secondValue)
    : category (categoryToUse), code (codeToUse), value1 (firstValue), value2 (secondValue)
{
}

DspCommand::~DspCommand() = default;
