#pragma once

#include "audio/PeakColumnCache.h"
#include "audio/WaveformRenderer.h"

#include <memory>

struct WaveformDisplayData;

/** Draws a display's channels as one closed outline each, filled with the context's current fill:
    the upper edge through every column's maximum, the lower edge back through the minima. The
    column window is kept between paints, so drawing the same range again costs only the path.
    Message thread only.
*/
class JuceWaveformRenderer : public WaveformRenderer
{
public:
    JuceWaveformRenderer (AudioMinMaxSupplier<float>* levelSource, std::shared_ptr<const WaveformDisplayData> data);
    ~JuceWaveformRenderer() override;

    void invalidate() override { m_columns.needsRefill = true; }

    void drawChannel (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                      int channel, float verticalZoom) override;

    void drawChannelPair (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                          int channelA, int channelB, float verticalZoom) override;

    void setLevelSource (AudioMinMaxSupplier<float>* source) override;

    /** The outline of the columns [firstColumn, firstColumn + n) drawn from pixel x0 in the rows
        top..bottom, each column's (minimum, maximum) given by the function. */
    template <typename ColumnFn>
    static juce::Path makeOutline (int x0, int n, int top, int bottom, float verticalZoom, ColumnFn&& column);

    const PeakColumnCache& getColumns() const noexcept { return m_columns; }

private:
    template <typename ColumnFn>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime, float verticalZoom,
               bool channelsExist, ColumnFn&& column);

    AudioMinMaxSupplier<float>* m_levelSource;
    std::shared_ptr<const WaveformDisplayData> m_data;
    PeakColumnCache m_columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceWaveformRenderer)
};

template <typename ColumnFn>
juce::Path JuceWaveformRenderer::makeOutline (int x0, int n, int top, int bottom, float verticalZoom, ColumnFn&& column)
{
    const auto mid = (float) (top + bottom) / 2.0f;
    const auto scale = verticalZoom * (float) (bottom - top) / 256.0f;
    const auto clampY = [top, bottom] (float y) { return juce::jlimit ((float) top, (float) bottom, y); };
    // The 0.3 px margins keep a silent stretch visible as a 0.6 px line.
    const auto upper = [&] (int k) { return clampY (mid - (float) column (k).second * scale - 0.3f); };
    const auto lower = [&] (int k) { return clampY (mid - (float) column (k).first * scale + 0.3f); };

    juce::Path path;
    path.preallocateSpace (4 * (n + 2) * 3);
    path.startNewSubPath ((float) x0, upper (0));
    for (int k = 1; k < n; ++k)
        path.lineTo ((float) (x0 + k), upper (k));
    path.lineTo ((float) (x0 + n), upper (n - 1));
    path.lineTo ((float) (x0 + n), lower (n - 1));
    for (int k = n - 1; k >= 0; --k)
        path.lineTo ((float) (x0 + k), lower (k));
    path.closeSubPath();
    return path;
}
