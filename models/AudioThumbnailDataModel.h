#pragma once

#include "audio/WaveformDisplay.h"
#include "models/ModelListenerList.h"
#include "models/ReferenceCountingAdapter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace juce
{
/** Lets a CachedValue hold a shared waveform display: the tree property carries the pointer in a
    reference-counted adapter. */
template <>
struct VariantConverter<std::shared_ptr<WaveformDisplay>>
{
    static std::shared_ptr<WaveformDisplay> fromVar (const var& v)
    {
        return ReferenceCountingAdapter<std::shared_ptr<WaveformDisplay>>::fromVar (v);
    }

    static var toVar (const std::shared_ptr<WaveformDisplay>& display)
    {
        return ReferenceCountingAdapter<std::shared_ptr<WaveformDisplay>>::toVar (display);
    }
};
} // namespace juce

/** Hands the song's waveform displays from the code that builds them to the views that draw them:
    the large one (all channels), the small one (the overview) and the stems one, kept in an
    "AudioThumbnails" tree of its own. An empty pointer means there is nothing to draw.

    Writers assign a display to one of the cached values; assigning the pointer already held changes
    nothing. Message thread only.
*/
class AudioThumbnailDataModel : public juce::ValueTree::Listener
{
public:
    /** Told after a thumbnail was replaced, with the new one (possibly empty). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void largeThumbnailChanged (std::shared_ptr<WaveformDisplay>) {}
        virtual void smallThumbnailChanged (std::shared_ptr<WaveformDisplay>) {}
        virtual void stemsThumbnailChanged (std::shared_ptr<WaveformDisplay>) {}
    };

    explicit AudioThumbnailDataModel (juce::ValueTree tree);
    ~AudioThumbnailDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::CachedValue<std::shared_ptr<WaveformDisplay>> m_largeThumbnail;
    juce::CachedValue<std::shared_ptr<WaveformDisplay>> m_smallThumbnail;
    juce::CachedValue<std::shared_ptr<WaveformDisplay>> m_stemsThumbnail;

private:
    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioThumbnailDataModel)
};
