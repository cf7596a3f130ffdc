#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MarkerLabelSet;
class MarkerTrack;

/** The label-colour scheme designer: one row per entry (name pattern and colour), rows added and
    removed, edited on a copy that "Ok" writes back to the scheme in one batch (and onto the lane's
    markers when one is given). Message thread only. */
class MarkerLabelSetEditor : public juce::Component
{
public:
    using Callback = std::function<void (int result, bool applied, MarkerLabelSet* labelSet)>;

    MarkerLabelSetEditor (std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane);
    ~MarkerLabelSetEditor() override;

    /** Shows the editor in a modal dialog panel with Ok and Close, next to the anchor; returns at once.
        text, when not empty, is added as a new entry to start with. */
    static void ShowModalState (const juce::String& title, std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane,
                                juce::Component* anchor, const juce::String& text, Callback callback);

    /** Writes the edited entries to the scheme and recolours the lane's markers. */
    void apply();

    /** The copy being edited. */
    juce::ValueTree& getEditedTree() noexcept { return m_edited; }
    void addEntry (const juce::String& name);
    void removeEntry (int index);
    int getNumRows() const noexcept { return (int) m_rows.size(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class Row;
    void rebuildRows();

    std::shared_ptr<MarkerLabelSet> m_labelSet;
    MarkerTrack* m_lane;
    juce::ValueTree m_edited;
    juce::Viewport m_viewport;
    juce::Component m_rowHolder;
    std::vector<std::unique_ptr<Row>> m_rows;
    juce::TextButton m_addButton { "Add" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelSetEditor)
};
