/*
 * Tests of the thumbnail model, which keeps a large and a small waveform display as properties of
 * a ValueTree and tells listeners when either changes. A first assignment is announced even when
 * it is empty, and a new pointer is announced, but the same pointer again is not. The tree holds a
 * reference that keeps a display alive until the property is cleared. The large display's key is
 * spelt "largeThumnail", and a model built on a tree reads only that spelling.
 */
#include "models/AudioThumbnailDataModel.h"

#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// Records every pointer announced, in order, so the tests can count and compare the announcements.
struct Heard : AudioThumbnailDataModel::Listener
{
    void largeThumbnailChanged (std::shared_ptr<WaveformDisplay> d) override { large.push_back (d); }
    void smallThumbnailChanged (std::shared_ptr<WaveformDisplay> d) override { small.push_back (d); }
    std::vector<std::shared_ptr<WaveformDisplay>> large, small;
};
} // namespace

TEST (AudioThumbnailDataModel, OnlyANewPointerOrAFirstAssignmentIsAnnounced)
{
    AudioThumbnailDataModel model { juce::ValueTree (IDs::AudioThumbnails) };
    Heard heard;
    model.addListener (&heard);

    // Never set: even an empty pointer writes the property and is heard.
    model.m_smallThumbnail = nullptr;
    // The property did not exist before, so writing nullptr counts as a change and is announced
    // once.
    ASSERT_EQ (heard.small.size(), 1u);
    EXPECT_EQ (heard.small[0], nullptr);
    EXPECT_TRUE (model.GetTree().hasProperty ("smallThumbnail"));

    auto display = std::make_shared<WaveformDisplay> (1024, 5000, 44100, 2, false);
    model.m_largeThumbnail = display;
    // The second assignment of the same pointer is not heard, which leaves exactly one entry in
    // large.
    model.m_largeThumbnail = display;
    EXPECT_EQ (heard.large, std::vector<std::shared_ptr<WaveformDisplay>> { display });
    EXPECT_TRUE (model.GetTree().hasProperty ("largeThumnail"));

    // The tree holds its own reference: the display lives while the property does.
    std::weak_ptr<WaveformDisplay> watch = display;
    heard.large.clear();
    display.reset();
    EXPECT_FALSE (watch.expired());
    model.m_largeThumbnail = nullptr;
    // Once the test's own pointer is gone, only the tree's reference is left, and clearing the
    // property releases the display.
    EXPECT_TRUE (watch.expired());

    // A listener added later hears nothing until the next change, and reads the current value.
    Heard late;
    model.addListener (&late);
    EXPECT_TRUE (late.large.empty());
    EXPECT_EQ (model.m_largeThumbnail.get(), nullptr);
    model.removeListener (&late);
    model.removeListener (&heard);
}

TEST (AudioThumbnailDataModel, ReadsTheLargeDisplayOnlyUnderItsStoredSpelling)
{
    auto display = std::make_shared<WaveformDisplay> (1024, 5000, 44100, 2, false);
    // The display is wrapped in the reference-counting adapter that the model reads from a
    // property, so the constructor can find it.
    const juce::var stored (new ReferenceCountingAdapter<std::shared_ptr<WaveformDisplay>> (display));

    juce::ValueTree misspelt (IDs::AudioThumbnails);
    misspelt.setProperty ("largeThumbnail", stored, nullptr);
    EXPECT_EQ (AudioThumbnailDataModel (misspelt).m_largeThumbnail.get(), nullptr);

    juce::ValueTree correct (IDs::AudioThumbnails);
    correct.setProperty ("largeThumnail", stored, nullptr);
    EXPECT_EQ (AudioThumbnailDataModel (correct).m_largeThumbnail.get(), display);
}
