/*
 * Keeps a small pool of waveform tile images, each covering a fixed stretch of whole-song pixels
 * at the current zoom. getTile finds the tile for an index, or places a new or recycled one there.
 * The time span of a placed tile comes from the view area's visible length and viewWidth. A
 * recency list, least recently used first, picks which tile to recycle.
 */
#include "ui/workspace/WaveformTileCache.h"

#include "models/ViewAreaDataModel.h"

#include <algorithm>

WaveformTileCache::WaveformTileCache (ViewAreaDataModel& model)
    : viewArea (model)
{
    tiles.reserve (maxTiles);
}

WaveformTileCache::Tile& WaveformTileCache::getTile (int index)
{
    Tile* tile = nullptr;

    // A linear search is enough for a pool of about maxTiles entries.
    for (auto& t : tiles)
        if (t->index == index)
            tile = t.get();

    if (tile == nullptr)
    {
        // Recycling starts only once the pool is full. It takes the least recently used tile
        // outside [firstVisibleTile, endVisibleTile).
        if ((int) tiles.size() >= maxTiles)
            for (auto* t : recency)
                if (t->index < firstVisibleTile || t->index >= endVisibleTile)
                {
                    tile = t;
                    break;
                }

        // When the pool is not yet full, or every tile is visible, a new tile is added.
        if (tile == nullptr)
        {
            tiles.push_back (std::make_unique<Tile>());
            tile = tiles.back().get();
            tile->image = juce::Image (juce::Image::ARGB, tileWidth, juce::jmax (1, tileHeight), true);
        }

        place (*tile, index);
    }

    // Marks the tile most recently used by moving it to the back of the recency list.
    tile->lastUsed = juce::Time::currentTimeMillis();
    recency.remove (tile);
    recency.push_back (tile);
    return *tile;
}

void WaveformTileCache::place (Tile& tile, int index) const
{
    const auto length = viewArea.visibleRange.get().getLength();
    // Seconds per pixel of the view: for example, 10 s over 1000 px gives 0.01. With no width it
    // is 0, so every time is 0.
    const auto secondsPerPixel = viewWidth > 0 ? length / viewWidth : 0.0;

    tile.index = index;
    tile.rendered = false;
    // Tiles step by tileWidth - 1 so neighbours share one column. Index 2 spans pixels 2000 to
    // 3001, which at 0.01 s/px is 20.00 to 30.01 s.
    tile.firstPixel = index * (tileWidth - 1);
    tile.lastPixel = juce::jmax ((index + 1) * (tileWidth - 1) + 1, tile.firstPixel);
    tile.area = { tile.firstPixel, 0, tileWidth, tileHeight };
    tile.startTime = tile.firstPixel * secondsPerPixel;
    tile.endTime = juce::jmax (tile.lastPixel * secondsPerPixel, tile.startTime);
}

void WaveformTileCache::makeFree (Tile& tile)
{
    // Index -1 means no getTile lookup matches. The image is kept for reuse.
    tile.index = -1;
    tile.rendered = false;
    tile.startTime = tile.endTime = 0.0;
    tile.firstPixel = tile.lastPixel = 0;
}

void WaveformTileCache::resetAll()
{
    // The images stay allocated; each tile is drawn again once it is placed and found unrendered.
    for (auto& t : tiles)
        makeFree (*t);
}

void WaveformTileCache::setTileHeight (int height)
{
    tileHeight = height;
    for (auto& t : tiles)
    {
        // Heights below 1 still get a one-pixel image, since an image needs a positive size.
        t->image = juce::Image (juce::Image::ARGB, tileWidth, juce::jmax (1, height), true);
        makeFree (*t);
    }
}
