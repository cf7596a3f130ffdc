#pragma once

#include "models/VariantConverters.h"

/** The snapping settings of the editors. The control bar lists the user-visible ones with item id =
    value + 1; UseSetting and BeatAlways are only requests that resolve to another value. */
enum class SnappingValue
{
    None = 0,
    Auto = 1,               // resolved by the caller; treated as HalfNote when passed on
    Bar = 2,
    HalfNote = 3,           // half a bar: numerator / 2 beats
    Beat = 4,
    BarIfClose = 5,
    UseSetting = 6,         // use the model's current setting
    BeatAlways = 7,         // resolves to Beat
    Eighth = 8,
    Sixteenth = 9,
    ThirtySecond = 10,
    SixtyFourth = 11,
    OneTwentyEighth = 12,
    HalfTriplet = 13,
    QuarterTriplet = 14,
    EighthTriplet = 15,
    SixteenthTriplet = 16,
    ThirtySecondTriplet = 17,
    SixtyFourthTriplet = 18
};

template <>
struct juce::VariantConverter<SnappingValue> : EnumVariantConverter<SnappingValue> {};

/** The snapping service through which every lane, marker and loop handle places times on the grid.
    Times are seconds; a snapping type is a SnappingValue as an int. Message thread only. */
class SnappingInterface
{
public:
    virtual ~SnappingInterface() = default;

    //==============================================================================
    /** The editor's current setting. */
    virtual SnappingValue GetSnapping() const = 0;

    /** The value a request stands for: BeatAlways → Beat, UseSetting → the current setting, then Auto → HalfNote. */
    virtual int ResolveSnapping (int type) const = 0;

    /** The time placed on the grid that the (resolved) type names; tolerance is used by BarIfClose only. */
    virtual float Snap (int type, double time, double tolerance) const = 0;

    virtual void SetSnapping (SnappingValue value, juce::UndoManager* undoManager) = 0;

    /** Snap steps per bar of the current setting; autoType stands in when the setting is Auto. */
    virtual int GetSnapDivisionsPerBar (int beatsPerBar, int autoType) const = 0;

    /** The length in seconds of one snap step in the bar at the time. */
    virtual float GetSnapStep (int type, double time) const = 0;

    /** The nearest bar line when it lies within the tolerance (at least an eighth of the bar), else the time. */
    virtual double SnapToBarIfClose (double time, double tolerance) const = 0;

    //==============================================================================
    virtual bool GetShowGrid() const = 0;
    virtual void SetShowGrid (bool show) = 0;
    virtual float GetAvgBpm() const = 0;
};
