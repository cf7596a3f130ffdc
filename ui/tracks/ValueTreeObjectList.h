#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

/** Keeps exactly one object per suitable child of a tree, in the children's order, and follows the
    tree as children are added, removed and reordered (by edits, undo and redo, analysis results).

    The objects are owned through deleteObject; the owner deletes them before the list goes (the list
    never calls its own pure functions from its destructor). ObjectType has a public `state` tree.
    Message thread only.
*/
template <typename ObjectType>
class ValueTreeObjectList : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeObjectList (const juce::ValueTree& parentTree)
        : parent (parentTree)
    {
        parent.addListener (this);
    }

    ~ValueTreeObjectList() override
    {
        parent.removeListener (this);
        jassert (objects.isEmpty()); // the owner must have deleted them
    }

    /** Makes the objects for the current children; newObjectAdded is not called. */
    void rebuildObjects()
    {
        jassert (objects.isEmpty());

        for (const auto& child : parent)
            if (isSuitableType (child))
                if (auto* object = createNewObject (child))
                    objects.add (object);
    }

    /** Deletes every object, for the owner's destructor and before a change of parent. */
    void freeObjects()
    {
        for (int i = objects.size(); --i >= 0;)
            deleteObject (objects.removeAndReturn (i));
    }

    /** Follows another tree: the objects are remade for its children. */
    void setParent (const juce::ValueTree& newParent)
    {
        freeObjects();
        parent.removeListener (this);
        parent = newParent;
        parent.addListener (this);
        rebuildObjects();
    }

    virtual bool isSuitableType (const juce::ValueTree&) const = 0;
    virtual ObjectType* createNewObject (const juce::ValueTree&) = 0;
    virtual void deleteObject (ObjectType*) = 0;
    virtual void newObjectAdded (ObjectType*) = 0;
    virtual void objectRemoved (ObjectType*) = 0;
    virtual void objectOrderChanged() = 0;

    //==============================================================================
    void valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& child) override
    {
        if (! isSuitableType (child) || child.getParent() != parent || tree != parent)
            return;

        const int index = parent.indexOf (child);
        auto* object = createNewObject (child);

        if (object == nullptr)
            return;

        if (index == parent.getNumChildren() - 1)
            objects.add (object);
        else
            objects.insert (sortedIndexOf (index), object);

        newObjectAdded (object);
    }

    void valueTreeChildRemoved (juce::ValueTree& exParent, juce::ValueTree& child, int) override
    {
        if (exParent != parent || ! isSuitableType (child))
            return;

        for (int i = 0; i < objects.size(); ++i)
        {
            if (objects.getUnchecked (i)->state == child)
            {
                auto* object = objects.removeAndReturn (i);
                objectRemoved (object);
                deleteObject (object);
                return;
            }
        }
    }

    void valueTreeChildOrderChanged (juce::ValueTree& tree, int, int) override
    {
        if (tree != parent)
            return;

        std::sort (objects.begin(), objects.end(), [this] (ObjectType* a, ObjectType* b)
                   { return parent.indexOf (a->state) < parent.indexOf (b->state); });
        objectOrderChanged();
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    juce::Array<ObjectType*> objects;

protected:
    juce::ValueTree parent;

private:
    /** Where an object for the child at this index belongs: after every object of an equal or lower index. */
    int sortedIndexOf (int index) const
    {
        int lo = 0, hi = objects.size();

        while (lo < hi)
        {
            const int mid = (lo + hi) / 2;

            if (parent.indexOf (objects.getUnchecked (mid)->state) <= index)
                lo = mid + 1;
            else
                hi = mid;
        }

        return lo;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeObjectList)
};
