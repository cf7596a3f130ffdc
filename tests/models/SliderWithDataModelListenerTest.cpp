#include "models/SliderWithDataModelListener.h"

#include "models/Identifiers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the writes that reach the tree. */
struct WriteCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++writes; }
    int writes = 0;
};
} // namespace

TEST (SliderWithDataModelListener, ShowsTheValueAndWritesTheUsersChoice)
{
    juce::ValueTree tree (IDs::Metronome);
    tree.setProperty (IDs::Bpm, 96.0, nullptr);
    juce::CachedValue<float> tempo (tree, IDs::Bpm, nullptr, 120.0f);

    SliderWithDataModelListener<float> bound (tempo, { 10.0f, 300.0f }, 1.0f, 1.0f, "bpm", "");
    auto& slider = bound.getSlider();

    EXPECT_EQ (slider.getValue(), 96.0);
    EXPECT_EQ (slider.getMinimum(), 10.0);
    EXPECT_EQ (slider.getMaximum(), 300.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getTextValueSuffix(), "");
    EXPECT_EQ (bound.getUnitText(), "bpm");

    slider.setValue (140.0, juce::sendNotificationSync);
    EXPECT_EQ (tempo.get(), 140.0f);
    EXPECT_EQ ((double) tree[IDs::Bpm], 140.0);
}

TEST (SliderWithDataModelListener, FollowsTheModelWithoutWritingBack)
{
    juce::ValueTree tree (IDs::Metronome);
    juce::CachedValue<float> tempo (tree, IDs::Bpm, nullptr, 120.0f);
    tempo = 120.0f;
    SliderWithDataModelListener<float> bound (tempo, { 10.0f, 300.0f }, 1.0f, 1.0f, "bpm", " BPM");
    testsupport::pumpMessagesFor (20); // let the construction's asynchronous notice pass

    WriteCounter counter;
    tree.addListener (&counter);

    tree.setProperty (IDs::Bpm, 77.0, nullptr);
    testsupport::pumpMessagesFor (20);

    EXPECT_EQ (bound.getSlider().getValue(), 77.0);
    EXPECT_EQ (bound.getSlider().getTextValueSuffix(), " BPM");
    EXPECT_EQ (counter.writes, 1);

    // Another property of the same tree leaves the slider alone.
    tree.setProperty ("Volume", 0.5, nullptr);
    EXPECT_EQ (bound.getSlider().getValue(), 77.0);

    tree.removeListener (&counter);
}

TEST (SliderWithDataModelListener, HearsItsTreeWhileItLivesAndLetsGoOfItWhenDestroyed)
{
    juce::ValueTree tree (IDs::Metronome);
    juce::CachedValue<float> tempo (tree, IDs::Bpm, nullptr, 120.0f);
    tempo = 120.0f;

    {
        SliderWithDataModelListener<float> bound (tempo, { 10.0f, 300.0f }, 1.0f, 1.0f, "bpm", "");
        testsupport::pumpMessagesFor (20);
        juce::ValueTree copy (tree); // as another model holds it
        copy.setProperty (IDs::Bpm, 90.0, nullptr);
        EXPECT_EQ (bound.getSlider().getValue(), 90.0);
    }

    // Gone: the tree changes on. (Its registration lives in the slider's own copy of the tree and goes
    // with it, so a dead listener cannot be reached from here; an AddressSanitizer build would report one.)
    tree.setProperty (IDs::Bpm, 80.0, nullptr);
    testsupport::pumpMessagesFor (20);
    EXPECT_EQ (tempo.get(), 80.0f);
}
