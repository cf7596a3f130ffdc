/*
 * Lays out the Loop Control panel: a repetition count with a clear button above two tabs. One tab
 * is the adjustment page; the other, "At end", holds five radio toggles for the loop mode plus
 * beat-count and percent fields. The three numeric fields are bound to transport tree properties
 * through Values, so edits reach the model directly and model changes appear in the fields. The
 * mode toggles are kept in step in both directions: loopModeChanged turns on the toggle for the
 * transport's mode, and buttonClicked writes the clicked toggle's mode back. The constructor
 * registers with the transport and phrase models, and the destructor removes both listeners.
 */
#include "ui/practice/LoopControlComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

namespace
{
// One mode toggle's text, its position on the "At end" page and its tooltip. The array below is
// indexed by loop mode value, so order matters: "% of loop" is last, yet it sits in the middle of
// the page.
struct ModeSpec
{
    const char* text;
    juce::Rectangle<int> bounds;
    const char* tooltip;
};

// By loop mode value.
const ModeSpec modeSpecs[] = {
    { "stop", { 14, 26, 100, 24 }, "After Num Times, don't move the loop" },
    { "num beats", { 14, 48, 100, 24 }, "After Num Times, move the loop region by a number of beats" },
    { "to next Note marker", { 14, 92, 150, 24 }, "After Num Times, move the loop region to the next Note marker" },
    { "to next Section", { 14, 114, 150, 24 }, "After Num Times, move the loop region to the next section" },
    { "% of loop", { 14, 70, 100, 24 }, "After Num Times, move the loop region by a percent of the loop length" },
};

// The one radio group shared by all five toggles, so only one can be on.
constexpr int modeRadioGroup = 1234;

// A property still at its default is absent from the tree: write it so the bound field shows it.
void bindToProperty (juce::Slider& field, juce::ValueTree& tree, const juce::Identifier& property, int current)
{
    if (! tree.hasProperty (property))
        tree.setProperty (property, current, nullptr);
    // The slider's value now shares the tree property, so writes in either direction show up on
    // the other side.
    field.getValueObject().referTo (tree.getPropertyAsValue (property, nullptr));
}
} // namespace

LoopControlComponent::LoopControlComponent (PhraseTrainerDataModel& phraseModel, TransportModel& transport,
                                            juce::ApplicationCommandManager* commandManager)
    : m_phrase (phraseModel), m_transport (transport), m_adjust (commandManager)
{
    for (size_t mode = 0; mode < m_modes.size(); ++mode)
    {
        m_modes[mode] = std::make_unique<juce::ToggleButton> (modeSpecs[mode].text);
        m_modes[mode]->setName (modeSpecs[mode].text);
        m_atEnd.addAndMakeVisible (*m_modes[mode]);
    }
    // Must come before the tab bounds below, which are derived from getHeight.
    setSize (210, 220);

    m_transport.addListener (this);
    m_phrase.addListener (this);

    auto& tree = m_transport.GetTree();
    addAndMakeVisible (m_group);
    m_group.setBounds (0, 0, 210, 220);
    attachCaptionLabel (m_caption, nullptr, true);
    m_caption.setBounds (8, 30, 127, 24);
    addAndMakeVisible (m_caption);
    bindToProperty (m_numTimes, tree, IDs::LooperNumRepeats, m_transport.LooperNumRepeats.get());
    m_numTimes.setBounds (92, 31, 60, 22);
    m_numTimes.setTooltip ("Number of times to play the looping region; 0 will loop continuously");
    addAndMakeVisible (m_numTimes);
    m_clear.setButtonText ("clear");
    m_clear.setTooltip ("Clear to allow 'infinite' looping");
    m_clear.setBounds (158, 30, 45, 22);
    // 0 means continuous looping; the value reaches the tree through the bound Value.
    m_clear.onClick = [this] { m_numTimes.setValue (0, juce::sendNotificationAsync); };
    addAndMakeVisible (m_clear);

    for (size_t mode = 0; mode < m_modes.size(); ++mode)
    {
        auto& button = *m_modes[mode];
        button.setRadioGroupId (modeRadioGroup, juce::dontSendNotification);
        button.setBounds (modeSpecs[mode].bounds);
        button.setTooltip (modeSpecs[mode].tooltip);
        button.addListener (this);
    }
    bindToProperty (m_numBeats, tree, IDs::LooperBeatsToMove, m_transport.LooperBeatsToMove.get());
    m_numBeats.setBounds (111, 50, 70, 20);
    m_numBeats.setTooltip ("The number of beats to move the loop");
    m_atEnd.addAndMakeVisible (m_numBeats);
    bindToProperty (m_percent, tree, IDs::LooperPercentOfLoop, m_transport.LooperPercentOfLoop.get());
    m_percent.setBounds (111, 72, 70, 20);
    m_atEnd.addAndMakeVisible (m_percent);
    m_atEnd.setBounds (0, 0, 190, 169);

    // Shows the transport's current mode; a mode outside 0..4 leaves every toggle off.
    loopModeChanged (m_transport.loopMode.get());

    m_pages.setTabBarDepth (20);
    m_pages.getTabbedButtonBar().setMinimumTabScaleFactor (0.5);
    // false: the tabs do not delete their pages, which are members of this class.
    m_pages.addTab ("Adjust", juce::Colours::transparentBlack, &m_adjust, false);
    m_pages.addTab ("At end", juce::Colours::transparentBlack, &m_atEnd, false);
    // From 10 px below the repetition field to the panel's bottom.
    m_pages.setBounds (8, m_numTimes.getBottom() + 10, 194, getHeight() - (m_numTimes.getBottom() + 10));
    addAndMakeVisible (m_pages);
}

LoopControlComponent::~LoopControlComponent()
{
    // Listeners are removed before the buttons and models can go away.
    for (auto& button : m_modes)
        button->removeListener (this);
    m_phrase.removeListener (this);
    m_transport.removeListener (this);
}

void LoopControlComponent::loopModeChanged (TransportModel::LoopMode mode)
{
    const auto index = (int) mode;
    // Turning one toggle on clears the others in its radio group; dontSendNotification keeps
    // buttonClicked from writing the mode back.
    if (index >= 0 && index < (int) m_modes.size())
        m_modes[(size_t) index]->setToggleState (true, juce::dontSendNotification);
}

void LoopControlComponent::buttonClicked (juce::Button* button)
{
    for (size_t mode = 0; mode < m_modes.size(); ++mode)
    {
        // Only the toggle that was clicked, and only if it ended up on, sets the mode.
        if (m_modes[mode].get() != button || ! button->getToggleState())
            continue;

        const auto newMode = (TransportModel::LoopMode) mode;
        // Writes only on a real change, so a click on the toggle that is already on leaves the
        // model untouched.
        if (m_transport.loopMode.get() != newMode)
            m_transport.loopMode = newMode;
    }
}
