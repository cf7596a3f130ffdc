/*
 * Checks the listener bases that the models build on. DataModelListener reports property changes
 * on every tree it is registered with. DataModelListenerForID reports only the one property of the
 * one tree it was constructed for. RecordingListener keeps the tree, the property and the value
 * read during the callback. RecordingListenerForID keeps only property names. Each test removes
 * its listeners before the trees go out of scope.
 */
#include "models/DataModelListener.h"
#include "models/DataModelListenerForID.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Records every property change it hears. */
struct RecordingListener : DataModelListener
{
    void dataModelPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // The value is read from the tree inside the callback, so it records what a listener sees
        // at that moment.
        heard.push_back ({ tree, property, tree[property] });
    }

    struct Change { juce::ValueTree tree; juce::Identifier property; juce::var value; };
    std::vector<Change> heard;
};

struct RecordingListenerForID : DataModelListenerForID
{
    using DataModelListenerForID::DataModelListenerForID;

    void dataModelPropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        heard.add (property.toString());
    }

    juce::StringArray heard;
};
} // namespace

TEST (DataModelListener, HearsEveryRealChangeOnceAndInOrderButNoRepeatedValue)
{
    juce::ValueTree tree (IDs::Beats);
    // The CachedValue's default of 120 is not stored in the tree, which is why the first write
    // below is a real change.
    juce::CachedValue<float> tempo (tree, IDs::Bpm, nullptr, 120.0f);
    RecordingListener listener;
    tree.addListener (&listener);
    tree.addListener (&listener); // a second registration changes nothing

    tempo = 120.0f; // the tree lacks the property: written and announced even though it is the default
    tempo = 120.0f; // now a no-op
    tempo = 90.0f;
    tree.setProperty (IDs::Snapping, 2, nullptr);
    tempo = 90.0f;

    // Three changes are heard: the first 120, the 90, and the Snapping value. The second
    // registration added no duplicates.
    ASSERT_EQ (listener.heard.size(), 3u);
    EXPECT_EQ (listener.heard[0].property, IDs::Bpm);
    EXPECT_EQ ((float) listener.heard[0].value, 120.0f);
    EXPECT_EQ ((float) listener.heard[1].value, 90.0f);
    EXPECT_EQ (listener.heard[2].property, IDs::Snapping);
    EXPECT_EQ (listener.heard[2].tree, tree);

    tree.removeListener (&listener);
}

TEST (DataModelListener, ForIdHearsOnlyItsPropertyOfItsTree)
{
    juce::ValueTree tree (IDs::Beats);
    juce::ValueTree twin = tree.createCopy(); // equal content, another tree
    RecordingListenerForID listener (tree, IDs::Bpm);
    tree.addListener (&listener);
    twin.addListener (&listener);

    twin.setProperty (IDs::Bpm, 100, nullptr);
    tree.setProperty (IDs::Snapping, 1, nullptr);
    tree.setProperty (IDs::Bpm, 100, nullptr);

    // The twin's Bpm change and the tree's Snapping change are both ignored. Only the tree's own
    // Bpm is heard.
    EXPECT_EQ (listener.heard.joinIntoString (","), "Bpm");

    tree.removeListener (&listener);
    twin.removeListener (&listener);
}
