#include "models/VariantConverters.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
// Written with to_chars rather than printf so that the decimal point never follows the locale.
std::string formatNumber (double value)
{
    std::array<char, 400> buffer {}; // room for the widest double in fixed notation
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, 6);
    return { buffer.data(), result.ptr };
}

double parseNumber (std::string_view part)
{
    while (! part.empty() && std::isspace (static_cast<unsigned char> (part.front())))
        part.remove_prefix (1);

    if (! part.empty() && part.front() == '+')
        part.remove_prefix (1);

    double value = 0.0;
    const auto result = std::from_chars (part.data(), part.data() + part.size(), value);

    if (result.ec != std::errc() || ! std::isfinite (value))
        return 0.0;

    return value;
}

// The first N "|"-separated numbers of the text; missing ones are 0 and extra ones are ignored.
template <size_t N>
std::array<double, N> parseNumbers (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    std::string_view rest (utf8);
    std::array<double, N> numbers {};

    for (size_t i = 0; i < N; ++i)
    {
        const auto bar = rest.find ('|');
        numbers[i] = parseNumber (rest.substr (0, bar));

        if (bar == std::string_view::npos)
            break;

        rest.remove_prefix (bar + 1);
    }

    return numbers;
}

juce::String joinNumbers (std::initializer_list<double> numbers)
{
    std::string text;

    for (auto number : numbers)
    {
        if (! text.empty())
            text += '|';

        text += formatNumber (number);
    }

    return juce::String (text);
}
} // namespace

namespace TreeText
{
juce::String fromRange (juce::Range<double> range)
{
    return joinNumbers ({ range.getStart(), range.getEnd() });
}

juce::Range<double> toRange (const juce::String& text)
{
    const auto numbers = parseNumbers<2> (text);
    return { numbers[0], numbers[1] }; // Range raises the end to the start when it is smaller
}

juce::String fromRectangle (juce::Rectangle<double> rectangle)
{
    return joinNumbers ({ rectangle.getX(), rectangle.getY(), rectangle.getWidth(), rectangle.getHeight() });
}

juce::Rectangle<double> toRectangle (const juce::String& text)
{
    const auto numbers = parseNumbers<4> (text);
    return { numbers[0], numbers[1], numbers[2], numbers[3] };
}
} // namespace TreeText

namespace juce
{
Range<float> VariantConverter<Range<float>>::fromVar (const var& v)
{
    const auto range = TreeText::toRange (v.toString());
    return { static_cast<float> (range.getStart()), static_cast<float> (range.getEnd()) };
}

var VariantConverter<Range<float>>::toVar (const Range<float>& range)
{
    // Each bound is written as its float value would be, widened without rounding again.
    return TreeText::fromRange ({ static_cast<double> (range.getStart()), static_cast<double> (range.getEnd()) });
}

Range<double> VariantConverter<Range<double>>::fromVar (const var& v)
{
    return TreeText::toRange (v.toString());
}

var VariantConverter<Range<double>>::toVar (const Range<double>& range)
{
    return TreeText::fromRange (range);
}

Rectangle<double> VariantConverter<Rectangle<double>>::fromVar (const var& v)
{
    return TreeText::toRectangle (v.toString());
}

var VariantConverter<Rectangle<double>>::toVar (const Rectangle<double>& rectangle)
{
    return TreeText::fromRectangle (rectangle);
}

Colour VariantConverter<Colour>::fromVar (const var& v)
{
    // Every hexadecimal digit shifts in, anything else is skipped: "0xFFE4E4E4" and "ffe4e4e4" agree.
    return Colour::fromString (v.toString());
}

var VariantConverter<Colour>::toVar (const Colour& colour)
{
    return colour.toString();
}
} // namespace juce
