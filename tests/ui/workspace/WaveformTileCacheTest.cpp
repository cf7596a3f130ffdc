/*
 * Checks the tile cache that cuts a view's whole-song pixel width into image tiles, using a 1000
 * px view over 10 s so each tile covers 10 s at 100 px a second. getTile returns one of three
 * things: the record already holding that index, the least recently used record outside the
 * visible tile span given a new index, or a new record. getRecency lists the records from oldest
 * to newest use. resetAll and setTileHeight act on every record at once.
 */
#include "models/ViewAreaDataModel.h"
#include "ui/workspace/WaveformTileCache.h"

#include <gtest/gtest.h>

namespace
{
/** 1000 px showing 10 s: 100 px a second. */
struct Tiles
{
    Tiles()
    {
        view.totalRange = juce::Range<double> (0.0, 1000.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });
        cache.viewWidth = 1000;
        cache.setTileHeight (20);
    }

    std::vector<int> recencyIndexes() const
    {
        std::vector<int> indexes;
        for (auto* tile : cache.getRecency())
            indexes.push_back (tile->index);
        return indexes;
    }

    ViewAreaDataModel view;
    WaveformTileCache cache { view };
};
} // namespace

TEST (WaveformTileCache, TilesOverlapByOneColumnAndKnowTheirTimes)
{
    Tiles f;
    // Tile 1 starts one view width in, at pixel 1000, and ends at 2001, one column past where tile
    // 2 starts. Its time span therefore ends at 2001 / 100 = 20.01 s, and its image is 1001 px
    // wide.
    auto& tile = f.cache.getTile (1);
    EXPECT_EQ (tile.firstPixel, 1000);
    EXPECT_EQ (tile.lastPixel, 2001);
    EXPECT_EQ (tile.area, juce::Rectangle<int> (1000, 0, 1001, 20));
    EXPECT_DOUBLE_EQ (tile.startTime, 10.0);
    EXPECT_DOUBLE_EQ (tile.endTime, 20.01);
    EXPECT_EQ (tile.image.getWidth(), 1001);
    EXPECT_EQ (tile.image.getHeight(), 20);
    EXPECT_FALSE (tile.rendered);
    EXPECT_EQ (&f.cache.getTile (1), &tile);
}

TEST (WaveformTileCache, LeastRecentlyUsedTileOutsideTheViewIsRecycled)
{
    Tiles f;
    f.cache.firstVisibleTile = 6;
    f.cache.endVisibleTile = 8;

    std::vector<WaveformTileCache::Tile*> made;
    for (int i = 0; i < 8; ++i)
        made.push_back (&f.cache.getTile (i));
    made[0]->rendered = true;
    f.cache.getTile (0); // used again: tile 1 is now the oldest

    // Tiles 6 and 7 are in view and tile 0 was just touched again, so tile 1's record is the
    // oldest one outside the view. It takes index 8 and loses its rendered flag, and the count
    // stays at eight.
    auto& recycled = f.cache.getTile (8);
    EXPECT_EQ (&recycled, made[1]) << "records keep their addresses";
    EXPECT_EQ (recycled.index, 8);
    EXPECT_FALSE (recycled.rendered);
    EXPECT_EQ (f.cache.getNumTiles(), 8);
    EXPECT_EQ (f.recencyIndexes(), (std::vector<int> { 2, 3, 4, 5, 6, 7, 0, 8 }));
    EXPECT_TRUE (made[0]->rendered);

    // With every tile in view, a ninth is made rather than one being taken from the view.
    f.cache.firstVisibleTile = 0;
    f.cache.endVisibleTile = 9;
    f.cache.getTile (9);
    EXPECT_EQ (f.cache.getNumTiles(), 9);
}

TEST (WaveformTileCache, ResetsFreeEveryTileAndANewHeightGivesNewImages)
{
    Tiles f;
    f.cache.getTile (0).rendered = true;
    f.cache.getTile (3);

    f.cache.resetAll();
    for (auto* tile : f.cache.getRecency())
    {
        EXPECT_EQ (tile->index, -1);
        EXPECT_FALSE (tile->rendered);
    }

    f.cache.setTileHeight (55);
    for (auto* tile : f.cache.getRecency())
        EXPECT_EQ (tile->image.getHeight(), 55);
    EXPECT_EQ (f.cache.getTile (2).area.getHeight(), 55);
}
