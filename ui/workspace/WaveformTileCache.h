#pragma once

#include <juce_graphics/juce_graphics.h>

#include <list>
#include <memory>
#include <vector>

class ViewAreaDataModel;

/** Pre-rendered images of the waveform view, each a 1001-pixel-wide tile of the whole song at the
    current zoom, so that scrolling only blits. Tiles start every 1000 pixels, neighbours sharing one
    column. At most 8 are kept, the least recently used outside the visible tiles being recycled.
    Message thread only.
*/
class WaveformTileCache
{
public:
    struct Tile
    {
        juce::Rectangle<int> area; // in whole-song pixels
        juce::Image image;
        double startTime = 0.0, endTime = 0.0;
        int firstPixel = 0, lastPixel = 0;
        juce::int64 lastUsed = 0;
        int index = -1; // -1 for a free tile
        bool rendered = false;
    };

    static constexpr int tileWidth = 1001;
    static constexpr int maxTiles = 8;

    explicit WaveformTileCache (ViewAreaDataModel& viewArea);

    /** The tile of an index, made or recycled (and then not rendered) when none holds it. */
    Tile& getTile (int index);

    /** Every tile becomes free and unrendered. */
    void resetAll();

    /** New cleared images of the given height for every tile, which becomes free. */
    void setTileHeight (int height);

    int getNumTiles() const noexcept { return (int) tiles.size(); }
    const std::list<Tile*>& getRecency() const noexcept { return recency; }

    int firstVisibleTile = 0, endVisibleTile = 0; // never evicted
    int viewWidth = 0;
    int tileHeight = 0;
    bool needsRerender = true;

private:
    void place (Tile& tile, int index) const;
    static void makeFree (Tile& tile);

    ViewAreaDataModel& viewArea;
    std::vector<std::unique_ptr<Tile>> tiles; // records keep their address: the recency list points at them
    std::list<Tile*> recency;                 // least recently used first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformTileCache)
};
