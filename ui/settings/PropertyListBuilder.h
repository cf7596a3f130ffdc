#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The rows of a settings page in the order they are added, until a `PropertyGroupComponent` takes
    them over. */
class PropertyListBuilder
{
public:
    /** Appends a row; returns it so that the caller may finish setting it up. */
    template <typename Row>
    Row* add (std::unique_ptr<Row> row)
    {
        auto* raw = row.get();
        rows.push_back (std::move (row));
        return raw;
    }

    bool isEmpty() const noexcept { return rows.empty(); }
    size_t size() const noexcept { return rows.size(); }

    /** Hands the rows over, in order, leaving the builder empty. */
    std::vector<std::unique_ptr<juce::PropertyComponent>> release() { return std::move (rows); }

private:
    std::vector<std::unique_ptr<juce::PropertyComponent>> rows;
};
