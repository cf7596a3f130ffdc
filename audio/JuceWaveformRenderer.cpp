/*
 * Draws waveform outlines: each draw refills the column cache for the requested width and time
 * range, then builds one filled path over only the part of the area that the clip shows.
 * drawChannel takes one channel's minimum and maximum bytes per column; drawChannelPair takes the
 * envelope of two channels. setLevelSource and invalidate mark the cache for a refill on the next
 * paint.
 */
#include "audio/JuceWaveformRenderer.h"

#include "audio/WaveformDisplayData.h"

#include <utility>

JuceWaveformRenderer::JuceWaveformRenderer (AudioMinMaxSupplier<float>* levelSource,
                                            std::shared_ptr<const WaveformDisplayData> data)
    : m_levelSource (levelSource),
      m_data (std::move (data))
{
}

JuceWaveformRenderer::~JuceWaveformRenderer() = default;

void JuceWaveformRenderer::setLevelSource (AudioMinMaxSupplier<float>* source)
{
    m_levelSource = source;
    // Columns already cached were built from the previous source, so they must be rebuilt.
    m_columns.needsRefill = true;
}

template <typename ColumnFn>
void JuceWaveformRenderer::draw (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                 float verticalZoom, bool channelsExist, ColumnFn&& column)
{
    // Nothing is drawn when the cache cannot be filled for this range or a channel index is out of
    // range.
    if (! m_columns.refill (*m_data, m_levelSource, area.getWidth(), startTime, endTime) || ! channelsExist)
        return;

    const auto clip = g.getClipBounds();
    // Pixels past the cached column count stay empty: with an 800 px area and 600 cached columns,
    // only the first 600 are drawn.
    const auto columnsArea = area.withWidth (juce::jmin (area.getWidth(), m_columns.widthCached));
    const auto visible = columnsArea.getIntersection (clip);

    if (visible.isEmpty())
        return;

    // Maps outline index k to cache column: with the area at x 100 and the clip starting at x 150,
    // k 0 reads column 50.
    const auto firstColumn = visible.getX() - area.getX();
    const auto path = makeOutline (visible.getX(), visible.getWidth(), area.getY(), area.getBottom(), verticalZoom,
                                   [&] (int k) { return column (firstColumn + k); });
    g.fillPath (path);
}

void JuceWaveformRenderer::drawChannel (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                        int channel, float verticalZoom)
{
    draw (g, area, startTime, endTime, verticalZoom, channel >= 0 && channel < m_data->numChannels, [&] (int k)
    {
        const auto cell = m_columns.getColumn (channel, k);
        return std::pair<int, int> (WaveformDisplayData::minimumByte (cell), WaveformDisplayData::maximumByte (cell));
    });
}

void JuceWaveformRenderer::drawChannelPair (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                            int channelA, int channelB, float verticalZoom)
{
    const auto valid = [this] (int ch) { return ch >= 0 && ch < m_data->numChannels; };
    draw (g, area, startTime, endTime, verticalZoom, valid (channelA) && valid (channelB), [&] (int k)
    {
        const auto a = m_columns.getColumn (channelA, k), b = m_columns.getColumn (channelB, k);
        // Lowest minimum and highest maximum of the two channels, so the outline covers both.
        return std::pair<int, int> (juce::jmin (WaveformDisplayData::minimumByte (a), WaveformDisplayData::minimumByte (b)),
                                    juce::jmax (WaveformDisplayData::maximumByte (a), WaveformDisplayData::maximumByte (b)));
    });
}
