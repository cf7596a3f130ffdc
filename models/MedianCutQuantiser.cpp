/*
 * Reduces a pixel list to a palette by median cut. Each pixel is counted into a histogram cell
 * with 32 levels per channel, together with its exact 8-bit channel values summed per cell. One
 * box spanning the occupied cells is then split repeatedly by splitUntil, and each box with pixels
 * finally yields the mean colour of those pixels. Every box carries its pixel count and is kept
 * shrunk to its occupied cells, which both the choice of split axis and the pixels-times-volume
 * ordering rely on.
 */
#include "models/MedianCutQuantiser.h"

#include <algorithm>
#include <cmath>

namespace MedianCutQuantiser
{
namespace
{
// Five bits per channel: a channel value is shifted right by three, so red 200 falls in level 25,
// and the histogram has 32 × 32 × 32 = 32768 cells.
constexpr int sigBits = 5;
constexpr int shift = 8 - sigBits;
constexpr int side = 1 << sigBits;

// Red is the most significant part: (25, 10, 3) maps to 25 × 1024 + 10 × 32 + 3 = 25923.
int indexOf (int r, int g, int b) { return (r << (2 * sigBits)) + (g << sigBits) + b; }

/** Pixel counts and channel sums per cell. */
struct Histogram
{
    std::vector<int> counts = std::vector<int> ((size_t) (side * side * side), 0);
    std::array<std::vector<long long>, 3> sums { std::vector<long long> (counts.size(), 0), std::vector<long long> (counts.size(), 0),
                                                  std::vector<long long> (counts.size(), 0) };
};

struct Box
{
    std::array<int, 3> lo {}, hi {}; // inclusive, in histogram units
    long long count = 0;

    long long volume() const
    {
        return (long long) (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
    }
};

long long countIn (const Histogram& histogram, const Box& box)
{
    long long n = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                n += histogram.counts[(size_t) indexOf (r, g, b)];
    return n;
}

/** The mean of the pixels in the box, so that a box of one colour gives that colour exactly. */
Rgb average (const Histogram& histogram, const Box& box)
{
    long long sum[3] {};
    long long total = 0;

    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
            {
                const auto cell = (size_t) indexOf (r, g, b);
                total += histogram.counts[cell];
                for (size_t c = 0; c < 3; ++c)
                    sum[c] += histogram.sums[c][cell];
            }

    Rgb result {};
    for (size_t c = 0; c < 3; ++c)
        result[c] = (uint8_t) std::clamp ((int) ((sum[c] + total / 2) / total), 0, 255);
    return result;
}

/** Narrows the box to the cells that hold pixels, so that its volume measures its colours' spread. */
void shrink (const Histogram& histogram, Box& box)
{
    // An empty box keeps its bounds, because the search below would otherwise leave lo above hi.
    if (box.count == 0)
        return;

    std::array<int, 3> lo { side, side, side }, hi { -1, -1, -1 };

    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                if (histogram.counts[(size_t) indexOf (r, g, b)] > 0)
                {
                    const int v[3] = { r, g, b };
                    for (size_t c = 0; c < 3; ++c)
                    {
                        lo[c] = std::min (lo[c], v[c]);
                        hi[c] = std::max (hi[c], v[c]);
                    }
                }

    box.lo = lo;
    box.hi = hi;
}

/** Splits at the median of the longest side; false for a box that cannot be split. */
bool split (const Histogram& histogram, const Box& box, Box& first, Box& second)
{
    int axis = 0;
    // On a tie the earlier channel is kept, so red wins over green and blue.
    for (int c = 1; c < 3; ++c)
        if (box.hi[(size_t) c] - box.lo[(size_t) c] > box.hi[(size_t) axis] - box.lo[(size_t) axis])
            axis = c;

    const auto lo = box.lo[(size_t) axis], hi = box.hi[(size_t) axis];

    // A single pixel cannot be divided, and neither can a box one level wide on its longest side,
    // which means one level wide on every side.
    if (box.count < 2 || lo == hi)
        return false;

    // Pixels in each slice along the axis.
    std::vector<long long> slices ((size_t) (hi - lo + 1), 0);
    for (int v = lo; v <= hi; ++v)
    {
        Box slice = box;
        slice.lo[(size_t) axis] = slice.hi[(size_t) axis] = v;
        slices[(size_t) (v - lo)] = countIn (histogram, slice);
    }

    long long running = 0;
    int cut = lo;
    for (int v = lo; v <= hi; ++v)
    {
        running += slices[(size_t) (v - lo)];
        cut = v;
        // Stops at the first slice where half the pixels are reached: slices of 4, 1 and 5 pixels
        // reach 5 of 10 at the second slice, so the cut falls after it and each half gets five
        // pixels.
        if (running * 2 >= box.count)
            break;
    }

    // Both halves keep at least one slice; the one holding pixels is never left alone.
    cut = std::min (cut, hi - 1);

    first = box;
    second = box;
    first.hi[(size_t) axis] = cut;
    second.lo[(size_t) axis] = cut + 1;
    first.count = countIn (histogram, first);
    // The two halves partition the box's pixels, so the second count is the remainder and needs no
    // second scan.
    second.count = box.count - first.count;
    shrink (histogram, first);
    shrink (histogram, second);
    return true;
}

/** Splits the boxes, the largest by the key first, until there are `target` boxes or none can split. */
template <typename Key>
void splitUntil (const Histogram& histogram, std::vector<Box>& boxes, int target, Key key)
{
    std::vector<Box> done; // boxes that cannot be split further

    // Unsplittable boxes still count toward the target, so a picture with fewer occupied cells
    // than the target ends with fewer boxes.
    while ((int) (boxes.size() + done.size()) < target && ! boxes.empty())
    {
        const auto largest = std::max_element (boxes.begin(), boxes.end(),
                                               [&] (const Box& a, const Box& b) { return key (a) < key (b); });
        const auto box = *largest;
        boxes.erase (largest);

        Box first, second;
        if (! split (histogram, box, first, second))
        {
            done.push_back (box);
            continue;
        }

        boxes.push_back (first);
        boxes.push_back (second);
    }

    boxes.insert (boxes.end(), done.begin(), done.end());
}
} // namespace

std::vector<Rgb> quantise (const std::vector<Rgb>& pixels, int maxColours)
{
    if (pixels.empty() || maxColours < 1)
        return {};

    Histogram histogram;
    // The bounds start inverted (lo at 32, hi at 0) and the loop below narrows them to the
    // occupied cells, so the first box is already shrunk.
    Box all { { side, side, side }, { 0, 0, 0 }, (long long) pixels.size() };

    for (const auto& p : pixels)
    {
        const int rgb[3] = { p[0] >> shift, p[1] >> shift, p[2] >> shift };
        const auto cell = (size_t) indexOf (rgb[0], rgb[1], rgb[2]);
        ++histogram.counts[cell];
        for (size_t c = 0; c < 3; ++c)
            histogram.sums[c][cell] += p[c];

        for (size_t c = 0; c < 3; ++c)
        {
            all.lo[c] = std::min (all.lo[c], rgb[c]);
            all.hi[c] = std::max (all.hi[c], rgb[c]);
        }
    }

    std::vector<Box> boxes { all };
    const auto byCount = [] (const Box& b) { return (double) b.count; };
    const auto byCountAndVolume = [] (const Box& b) { return (double) b.count * (double) b.volume(); };

    // Three quarters of the boxes come from splitting the most populated ones and the rest from
    // splitting by pixels times volume: for 16 colours that is 12 boxes, then 16; for 1 colour no
    // split happens.
    splitUntil (histogram, boxes, (int) std::ceil (0.75 * maxColours), byCount);
    splitUntil (histogram, boxes, maxColours, byCountAndVolume);

    // The sort is stable, so boxes of equal weight stay in the order they were split.
    std::stable_sort (boxes.begin(), boxes.end(), [&] (const Box& a, const Box& b) { return byCountAndVolume (a) > byCountAndVolume (b); });

    std::vector<Rgb> colours;
    for (const auto& box : boxes)
        if (box.count > 0)
            colours.push_back (average (histogram, box));

    return colours;
}
} // namespace MedianCutQuantiser
