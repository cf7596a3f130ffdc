/*
 * Builds a panel of twelve arrow buttons that run loop commands, with captions and a miniature
 * loop legend that ignores the mouse. getButtonSpecs holds one static table of direction,
 * connected edges, command and bounds for every button. The constructor walks that table in order,
 * so button index i always matches spec i. Each button triggers its command through the given
 * command manager; with a null manager the buttons are still created but trigger nothing. The
 * legend colours come from the default look-and-feel, and every legend marker is disabled.
 */
#include "ui/practice/LoopAdjustmentComponent.h"

#include "ui/main/MainCommandIDs.h"

namespace
{
// Direction values passed to ArrowButton2 for the left-pointing and the right-pointing arrows.
constexpr float leftTurn = 0.75f, rightTurn = 0.25f;

// Looks the colour id up in the default look-and-feel, uses the fallback when it is not specified,
// and returns a darker copy with the same alpha.
juce::Colour legendColour (int colourId, juce::Colour fallback)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto colour = lf.isColourSpecified (colourId) ? lf.findColour (colourId) : fallback;
    // Darkened to sit behind the buttons.
    constexpr float dim = 0.7692308f;
    // Each channel is multiplied by dim and truncated; for example, red 200 becomes 153. Because
    // dim is below 1, no channel can overflow.
    return juce::Colour ((juce::uint8) (colour.getRed() * dim), (juce::uint8) (colour.getGreen() * dim),
                         (juce::uint8) (colour.getBlue() * dim), colour.getAlpha());
}
} // namespace

const std::vector<LoopAdjustmentComponent::ButtonSpec>& LoopAdjustmentComponent::getButtonSpecs()
{
    namespace ids = MainCommandIDs;
    // Each edge pair is drawn as one joined control: the left button connects on its right side
    // and the right button on its left; the move buttons stand alone with 0.
    constexpr int right = juce::Button::ConnectedOnRight, left = juce::Button::ConnectedOnLeft;
    // Built once, on the first call, and shared by every instance.
    static const std::vector<ButtonSpec> specs {
        { true, right, ids::expandLoopStartToPreviousBar, { 20, 33, 22, 22 } },
        { false, left, ids::reduceLoopStartToNextBar, { 42, 33, 22, 22 } },
        { true, right, ids::reduceLoopEndToPreviousBar, { 136, 33, 22, 22 } },
        { false, left, ids::expandLoopEndToNextBar, { 158, 33, 22, 22 } },
        { true, right, ids::expandLoopStartBit, { 20, 57, 22, 22 } },
        { false, left, ids::reduceLoopStartBit, { 42, 57, 22, 22 } },
        { true, right, ids::reduceLoopEndBit, { 136, 57, 22, 22 } },
        { false, left, ids::expandLoopEndBit, { 158, 57, 22, 22 } },
        { true, 0, ids::moveLoopBarLeft, { 31, 87, 22, 22 } },
        { false, 0, ids::moveLoopBarRight, { 147, 87, 22, 22 } },
        { true, 0, ids::moveLoopLeftAtEnd, { 31, 111, 22, 22 } },
        { false, 0, ids::moveLoopRightAtEnd, { 147, 111, 22, 22 } },
    };
    return specs;
}

LoopAdjustmentComponent::LoopAdjustmentComponent (juce::ApplicationCommandManager* commandManager)
    : juce::GroupComponent ("loopActions", {})
{
    setSize (200, 110);

    for (const auto& spec : getButtonSpecs())
    {
        auto button = std::make_unique<ArrowButton2> ("", "", spec.pointsLeft ? leftTurn : rightTurn);
        button->setConnectedEdges (spec.connectedEdges);
        // With a command manager, the next call (last argument true) can supply a tooltip from the
        // command; without one, the button keeps this empty tooltip.
        button->setTooltip ({});
        if (commandManager != nullptr)
            button->setCommandToTrigger (commandManager, spec.command, true);
        button->setBounds (spec.bounds);
        addAndMakeVisible (*button);
        // Stored in spec order, which getButton and getNumButtons rely on.
        m_buttons.push_back (std::move (button));
    }

    const std::pair<const char*, juce::Rectangle<int>> labels[] = {
        { "bar", { 64, 33, 72, 22 } }, { "nudge", { 64, 57, 72, 22 } },
        { "move bar", { 53, 87, 94, 22 } }, { "move 'At end'", { 53, 111, 94, 22 } } };
    for (const auto& [caption, bounds] : labels)
    {
        // The caption is used as both the component name and the shown text.
        auto label = std::make_unique<juce::Label> (caption, caption);
        label->setJustificationType (juce::Justification::centred);
        label->setBounds (bounds);
        addAndMakeVisible (*label);
        m_labels.push_back (std::move (label));
    }

    const auto inner = legendColour (0x2310005, juce::Colour (0xff3c9be6));
    const auto outer = legendColour (0x2310009, juce::Colour (0xff2a6fa8));
    // Each end of the legend has a taller outer marker with a shorter inner marker on top of it,
    // positioned over the bar buttons below.
    const std::tuple<const char*, juce::Colour, juce::Rectangle<int>> markers[] = {
        { "oB", outer, { 35, 10, 14, 19 } }, { "B", inner, { 35, 15, 14, 14 } },
        { "oE", outer, { 151, 10, 14, 19 } }, { "E", inner, { 151, 15, 14, 14 } } };
    for (const auto& [name, colour, bounds] : markers)
    {
        auto marker = std::make_unique<LoopPointMarker> (name, colour, nullptr, nullptr, nullptr);
        marker->setBounds (bounds);
        m_pointMarkers.push_back (std::move (marker));
    }
    m_centreMarker = std::make_unique<LoopCenterMarker> (inner, nullptr, nullptr, nullptr);
    // Spans from the B marker to the E marker, at 35 and 35 + 130 = 165.
    m_centreMarker->setBounds (35, 10, 130, 19);

    // The legend is a picture only: no handle reacts to the mouse.
    addAndMakeVisible (*m_centreMarker);
    for (auto& marker : m_pointMarkers)
        addAndMakeVisible (*marker);
    // Centre marker first, then the point markers in vector order, so each inner marker paints
    // above its outer one and all of them paint above the centre bar.
    for (juce::Component* legend : { (juce::Component*) m_centreMarker.get(), (juce::Component*) m_pointMarkers[0].get(),
                                     (juce::Component*) m_pointMarkers[1].get(), (juce::Component*) m_pointMarkers[2].get(),
                                     (juce::Component*) m_pointMarkers[3].get() })
    {
        // Disabled so mouse input is ignored; the normal cursor keeps any drag cursor from
        // appearing over them.
        legend->setEnabled (false);
        legend->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

LoopAdjustmentComponent::~LoopAdjustmentComponent() = default;
