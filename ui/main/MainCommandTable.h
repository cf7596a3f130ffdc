#pragma once

#include "ui/main/MainCommandIDs.h"

#include <vector>

/** The fixed part of the main component's commands: for each, in the order in which the key-mapping
    editor lists them, its short name, category, description and default key presses. Whether a
    command is enabled or ticked is decided by the main component each time it is asked. */
class MainCommandTable
{
public:
    struct Row
    {
        juce::CommandID id;
        const char* name;
        const char* category;
        const char* description; // null: the short name says it all
        std::vector<juce::KeyPress> keys;
    };

    /** Every row, in table order; built once. */
    static const std::vector<Row>& getRows();

    /** The row of the id, or null for an id that is not a main command. */
    static const Row* find (juce::CommandID id);

    /** Fills the short name, description, category and default keys of the row, with flags 0. */
    static void fillInfo (const Row& row, juce::ApplicationCommandInfo& info);
};
