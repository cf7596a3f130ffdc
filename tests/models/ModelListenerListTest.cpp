/*
 * Checks ModelListenerList. Listeners are called in the order they were registered and each is
 * held once, and a call stays consistent while listeners add, remove or start new calls during it.
 * Fixture registers a, b and c and keeps d spare; each Named listener logs its name, so the order
 * of a call reads as a comma-joined string. The last test ties the list to a juce::CachedValue
 * through announceChange and checks that each listener sees the value current at its own turn.
 */
#include "models/ModelListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Listener
{
    virtual ~Listener() = default;
    virtual void changed() {}
};

/** Logs its name and then runs whatever the test wants it to do during the call. */
struct Named : Listener
{
    Named (juce::StringArray& l, const char* n) : log (l), name (n) {}
    void changed() override
    {
        log.add (name);
        if (onChanged)
            onChanged();
    }

    juce::StringArray& log;
    juce::String name;
    std::function<void()> onChanged;
};

// callAll clears the log first, so the string it returns shows the order of that one call only.
struct Fixture
{
    juce::StringArray log;
    Named a { log, "a" }, b { log, "b" }, c { log, "c" }, d { log, "d" };
    ModelListenerList<Listener> list;

    Fixture() { for (auto* l : { &a, &b, &c }) list.add (l); }
    juce::String callAll()
    {
        log.clear();
        list.call ([] (Listener& l) { l.changed(); });
        return log.joinIntoString (",");
    }
};
} // namespace

TEST (ModelListenerList, CallsInOrderOfRegistrationAndHoldsAListenerOnce)
{
    Fixture f;
    // Adding a a second time leaves the count at 3, and a is still called only once.
    f.list.add (&f.a);
    EXPECT_EQ (f.list.size(), 3);
    EXPECT_EQ (f.callAll(), "a,b,c");

    f.list.remove (&f.b);
    f.list.remove (&f.d); // not in the list: ignored
    EXPECT_EQ (f.callAll(), "a,c");
}

TEST (ModelListenerList, ListenersMayChangeTheListDuringACall)
{
    struct Case { const char* what; std::function<void (Fixture&)> arrange; const char* during; const char* after; };

    // A listener removed during a call is skipped if its turn has not yet come (a removes c), and
    // one added during a call is reached in the same pass (a adds d). Removing the calling
    // listener or one already called leaves the rest of the call as it was.
    for (const auto& c : { Case { "b removes itself", [] (Fixture& f) { f.b.onChanged = [&f] { f.list.remove (&f.b); }; }, "a,b,c", "a,c" },
                           Case { "a removes c", [] (Fixture& f) { f.a.onChanged = [&f] { f.list.remove (&f.c); }; }, "a,b", "a,b" },
                           Case { "b removes a", [] (Fixture& f) { f.b.onChanged = [&f] { f.list.remove (&f.a); }; }, "a,b,c", "b,c" },
                           Case { "a adds d", [] (Fixture& f) { f.a.onChanged = [&f] { f.list.add (&f.d); }; }, "a,b,c,d", "a,b,c,d" } })
    {
        Fixture f;
        c.arrange (f);
        EXPECT_EQ (f.callAll(), c.during) << c.what;
        // Both hooks are cleared so that the second call shows the list the first call left
        // behind.
        f.a.onChanged = f.b.onChanged = nullptr;
        EXPECT_EQ (f.callAll(), c.after) << c.what;
    }
}

TEST (ModelListenerList, NestedCallsEachReachEveryoneAndSurviveRemovals)
{
    Fixture f;
    bool nested = false;
    f.b.onChanged = [&]
    {
        if (std::exchange (nested, true))
            return;
        f.list.remove (&f.a);
        f.list.call ([] (Listener& l) { l.changed(); });
    };

    // Trace: a is called; b removes a and starts an inner call, which reaches b (it returns at
    // once) and then c; the outer call then resumes with c.
    EXPECT_EQ (f.callAll(), "a,b,b,c,c");
}

TEST (ModelListenerList, CallExcludingSkipsOneListener)
{
    Fixture f;
    f.list.callExcluding (&f.b, [] (Listener& l) { l.changed(); });
    EXPECT_EQ (f.log.joinIntoString (","), "a,c");
}

TEST (ModelListenerList, AnnouncedChangeGivesEveryListenerTheValueAtItsTurn)
{
    struct ValueListener
    {
        virtual ~ValueListener() = default;
        virtual void valueChanged (int) {}
    };

    struct Model : juce::ValueTree::Listener
    {
        Model() { tree.addListener (this); }
        ~Model() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            // announceChange reports whether the changed property was the one it watches, and only
            // then tells the listeners.
            announced.add (list.announceChange (property, id, value, &ValueListener::valueChanged));
        }

        const juce::Identifier id { "value" };
        juce::ValueTree tree { "Model" };
        juce::CachedValue<int> value { tree, id, nullptr, 0 };
        ModelListenerList<ValueListener> list;
        juce::Array<bool> announced;
    } model;

    struct Recorder : ValueListener
    {
        void valueChanged (int v) override
        {
            heard.add (v);
            if (onChanged)
                onChanged (v);
        }

        juce::Array<int> heard;
        std::function<void (int)> onChanged;
    } first, second;

    // The first listener corrects the value; the second must end up with the correction.
    first.onChanged = [&model] (int v) { if (v == 1) model.value = 2; };
    model.list.add (&first);
    model.list.add (&second);

    // Trace: setting 1 announces to first, which hears 1 and sets 2; that nested change announces
    // 2 to both first and second. The outer pass then reaches second and gives it the current
    // value 2 rather than the old 1.
    model.value = 1;
    EXPECT_EQ (first.heard, juce::Array<int> ({ 1, 2 }));
    EXPECT_EQ (second.heard, juce::Array<int> ({ 2, 2 }));

    model.tree.setProperty ("other", 5, nullptr);
    EXPECT_EQ (model.announced, juce::Array<bool> ({ true, true, false })) << "only its own property is announced";
}
