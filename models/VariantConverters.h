#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <type_traits>

/** Text forms in which ranges, rectangles and colours are stored in tree properties.

    Ranges are "START|END" and rectangles "X|Y|W|H", each number in fixed notation with six decimals;
    colours are the lower-case hexadecimal ARGB value. Reading never fails: a missing part, or one that
    does not begin with a number, reads as 0, so a damaged song file cannot stop a model from loading.
*/
namespace TreeText
{
juce::String fromRange (juce::Range<double> range);
juce::Range<double> toRange (const juce::String& text);

juce::String fromRectangle (juce::Rectangle<double> rectangle);
juce::Rectangle<double> toRectangle (const juce::String& text);
} // namespace TreeText

/** The converter of an enumeration stored in the tree as an int. A model makes its enumeration usable
    in a CachedValue with:
        template <> struct juce::VariantConverter<LoopMode> : EnumVariantConverter<LoopMode> {};
*/
template <typename Enum>
struct EnumVariantConverter
{
    static_assert (std::is_enum_v<Enum>);

    static Enum fromVar (const juce::var& v) { return static_cast<Enum> (static_cast<int> (v)); }
    static juce::var toVar (const Enum& value) { return static_cast<int> (value); }
};

namespace juce
{
/** Lets a CachedValue<Range<float>> read and write the "START|END" text. */
template <>
struct VariantConverter<Range<float>>
{
    static Range<float> fromVar (const var& v);
    static var toVar (const Range<float>& range);
};

/** Lets a CachedValue<Range<double>> read and write the "START|END" text. */
template <>
struct VariantConverter<Range<double>>
{
    static Range<double> fromVar (const var& v);
    static var toVar (const Range<double>& range);
};

/** Lets a CachedValue<Rectangle<double>> read and write the "X|Y|W|H" text. */
template <>
struct VariantConverter<Rectangle<double>>
{
    static Rectangle<double> fromVar (const var& v);
    static var toVar (const Rectangle<double>& rectangle);
};

/** Lets a CachedValue<Colour> read and write the colour's hexadecimal text. */
template <>
struct VariantConverter<Colour>
{
    static Colour fromVar (const var& v);
    static var toVar (const Colour& colour);
};
} // namespace juce
