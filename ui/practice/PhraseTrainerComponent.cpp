/*
 * Shows and edits the phrase trainer's settings in eight numeric fields set up from the fieldSpecs
 * table. Each edit goes through applyFieldValue, which converts percentages with songTempo, writes
 * the phrase model and then redraws every field from the model in refreshFromModel. Changes to
 * model properties made elsewhere take the same refresh path. songTempo comes from the beats
 * model's average BPM; avgBpmChanged updates it and derives the start and end tempos again from
 * the percentage fields. The component is enabled only while the transport loops and the beats
 * model has at least two beat times. Reset, Prev and Next are handed on through onReset and
 * onStep.
 */
#include "ui/practice/PhraseTrainerComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SvgIconButton.h"

#include <cmath>

namespace
{
// One field's setup: its name, the suffix shown after the number, maximum characters, drag pixels,
// value range, bounds and tooltip.
struct FieldSpec
{
    const char* name;
    const char* suffix;
    int maxChars, dragPixels;
    double rangeStart, rangeEnd;
    juce::Rectangle<int> bounds;
    const char* tooltip;
};

// In the order of PhraseTrainerComponent::Field.
const FieldSpec fieldSpecs[] = {
    { "startBpm", "", 3, 2000, 10, 250, { 100, 28, 35, 24 }, "The start tempo as BPM" },
    { "startPct", "%", 4, 2000, 10, 250, { 140, 28, 35, 24 }, "The start tempo as Percent of Song tempo" },
    { "endBpm", "", 3, 2000, 10, 250, { 100, 48, 35, 24 }, "The end tempo in Bpm" },
    { "endPct", "%", 4, 2000, 10, 250, { 140, 48, 35, 24 }, "The end tempo as Percent of Song tempo" },
    { "inc", "", 3, 500, 0.5, 20, { 100, 68, 35, 24 }, "How much to increment the tempo by in Bpm" },
    { "incPct", "%", 4, 2000, 1, 50, { 140, 68, 35, 24 }, "How much to increment the tempo by as Percent of Song tempo" },
    { "incLoops", " Lps", 3, 100, 1, 20, { 173, 68, 45, 24 }, "Set increment to allow a specified number of Loops" },
    { "numRep", "", 3, 500, 0, 20, { 120, 92, 35, 24 },
      "The number of times to repeat the loop at the SAME tempo before advancing to the next tempo" },
};

// Halves away from zero, as the fields show every tempo.
int roundHalfAway (double value)
{
    // Non-finite values show as 0. std::round takes halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3.
    return std::isfinite (value) ? (int) std::round (value) : 0;
}

bool hasBeats (BeatsDataModel& beats)
{
    // Fewer than two beat times, or none at all, counts as having no beats.
    const auto times = beats.GetBeatTimes();
    return times != nullptr && times->size() > 1;
}
} // namespace

PhraseTrainerComponent::PhraseTrainerComponent (BeatsDataModel& beatsModel, PhraseTrainerDataModel& phraseModel,
                                                TransportModel& transport)
    : m_beats (beatsModel), m_phrase (phraseModel), m_transport (transport)
{
    // This is the starting song tempo; later changes arrive through avgBpmChanged.
    songTempo = m_beats.GetAvgBpm();
    // The component starts disabled; loopingChanged enables it.
    setEnabled (false);
    setSize (220, 220);

    addAndMakeVisible (m_group);
    m_group.setBounds (0, 0, 220, 220);

    const auto enabled = m_phrase.isEnabled();
    m_power = makeSvgIconButton ("Enable Phrase Trainer. A loop must be defined before this is enabled.", *this);
    m_power->setToggleState (enabled, juce::dontSendNotification);
    m_power->onClick = [this]
    {
        // Reset follows what the model reports after the write, not the button's own state.
        m_phrase.setEnabled (m_power->getToggleState());
        m_reset.setEnabled (m_phrase.isEnabled());
    };

    const auto setUpButton = [this] (juce::TextButton& button, const char* text, juce::Rectangle<int> bounds, const char* tooltip)
    {
        button.setButtonText (text);
        button.setBounds (bounds);
        button.setTooltip (tooltip);
        addAndMakeVisible (button);
    };
    setUpButton (m_reset, "Reset", { 150, 4, 40, 18 }, "Reset to the starting tempo");
    setUpButton (m_clear, "clear", { 157, 92, 45, 22 },
                 "Clear to loop continuously at current loop settings, then, when ready, click 'Next Tempo' to continue");
    setUpButton (m_prev, "Prev Tempo", { 20, 113, 92, 22 }, "");
    setUpButton (m_next, "Next Tempo", { 114, 113, 92, 22 }, "");
    for (auto* step : { &m_prev, &m_next })
    {
        step->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        step->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff32cd32));
        step->setEnabled (enabled);
    }
    m_reset.setEnabled (enabled);

    m_reset.onClick = [this] { if (onReset) onReset(); };
    // Zero repeats is the state that refreshFromModel marks by naming Next "xOutlined".
    m_clear.onClick = [this] { m_phrase.setNumRepeats (0); };
    m_prev.onClick = [this] { if (onStep) onStep (-1); };
    m_next.onClick = [this] { if (onStep) onStep (+1); };

    const std::pair<juce::Label*, const char*> captions[] = {
        { &m_startCaption, "Start tempo:" }, { &m_endCaption, "End tempo:" },
        { &m_incCaption, "Inc tempo:" }, { &m_repeatsCaption, "Repeat at tempo:" } };
    // These y positions pair by index with captions.
    const int captionY[] = { 27, 48, 68, 91 };
    for (size_t i = 0; i < std::size (captions); ++i)
    {
        auto& [label, text] = captions[i];
        // The caption is attached to no component, so the setBounds below places it rather than a
        // field.
        attachCaptionLabel (*label, nullptr, true);
        label->setText (text, juce::dontSendNotification);
        label->setBounds (10, captionY[i], 127, 24);
        label->setMinimumHorizontalScale (0.7f);
        addAndMakeVisible (*label);
    }

    // The index i is the Field value i and the fieldSpecs row i.
    for (size_t i = 0; i < numFields; ++i)
    {
        const auto& spec = fieldSpecs[i];
        auto field = std::make_unique<NumericTextEditor> (spec.name, spec.suffix, spec.maxChars, spec.dragPixels,
                                                          spec.rangeStart, spec.rangeEnd, 1.0);
        field->setBounds (spec.bounds);
        field->setTooltip (spec.tooltip);
        field->setFont (makeDefaultUiFont());
        field->setMinimumHorizontalScale (0.7f);
        // Each callback captures its index as a Field, so it knows which setting it writes.
        field->onValueChange = [this, which = (Field) i] (NumericTextEditor&, float value) { applyFieldValue (which, value); };
        addAndMakeVisible (*field);
        m_fields[i] = std::move (field);
    }
    getField (repeats).setJustificationType (juce::Justification::left);
    // The repeats field starts inside the caption's box: the caption squeezes to end before it.
    m_repeatsCaption.setSize (getField (repeats).getX() - m_repeatsCaption.getX(), m_repeatsCaption.getHeight());
    // Dragging the start tempo up stops at the end tempo.
    getField (startBpm).onDragStart = [this] { getField (startBpm).getRange().end = m_phrase.m_endBpm.get(); };

    // Listeners are added only after all the fields exist, because the callbacks refresh the
    // fields. The destructor removes them in reverse order.
    m_transport.addListener (this);
    m_phrase.addListener (this);
    m_beats.addListener (this);
    for (auto& field : m_fields)
        field->addListener (this);

    // This fills the fields once, since no model callback has fired yet.
    refreshFromModel();
}

PhraseTrainerComponent::~PhraseTrainerComponent()
{
    // Listeners are removed before the members go away, so no callback reaches the fields while
    // the component is being destroyed.
    for (auto& field : m_fields)
        field->removeListener (this);
    m_beats.removeListener (this);
    m_phrase.removeListener (this);
    m_transport.removeListener (this);
}

// When start and end lie within 1 BPM of each other, or the step is at most 0.001, there is a
// single tempo. Otherwise the loop steps from start toward end, caps the last step at end and
// snaps to end within 1 BPM, stopping at 999. For example, 60 to 100 by 10 gives 60, 70, 80, 90,
// 100, which is 5 tempos.
int PhraseTrainerComponent::countTempos (double start, double end, double increment)
{
    if (std::abs (start - end) < 1.0 || increment <= 0.001)
        return 1;

    int count = 1;
    for (auto tempo = start; count < 999;)
    {
        if (std::abs (tempo - end) < 1.0)
            break;
        // When start is above end, std::min jumps straight to end, so a falling range counts 2
        // tempos.
        tempo = std::min (tempo + increment, end);
        if (std::abs (tempo - end) < 1.0)
            tempo = end;
        ++count;
    }
    return count;
}

// For example, 90 BPM with a song tempo of 120 gives 75.
int PhraseTrainerComponent::percentOf (double bpm) const
{
    // Without a song tempo there is nothing to relate to.
    return songTempo > 0.0 ? roundHalfAway (bpm * 100.0 / songTempo) : 0;
}

void PhraseTrainerComponent::applyFieldValue (Field field, double value)
{
    // For example, 50 percent of a song tempo of 120 gives 60 BPM.
    const auto ofSong = [this] (double percent) { return (float) (percent * 0.01 * songTempo); };

    switch (field)
    {
        case startBpm:   m_phrase.setStartTempo ((float) value); break;
        case endBpm:     m_phrase.setEndTempo ((float) value); break;
        case incBpm:     m_phrase.setTempoIncrement ((float) value); break;
        case repeats:    m_phrase.setNumRepeats ((int) value); break;
        // Percent fields are ignored while no song tempo is known.
        case startPct:   if (songTempo > 0.0) m_phrase.setStartTempo (ofSong (value)); break;
        case endPct:     if (songTempo > 0.0) m_phrase.setEndTempo (ofSong (value)); break;
        case incPct:     if (songTempo > 0.0) m_phrase.setTempoIncrement (ofSong (value)); break;
        case tempoCount:
        {
            const auto start = (double) m_phrase.m_startBpm.get();
            const auto end = (double) m_phrase.m_endBpm.get();
            // The count is raised to at least 2 when start is below end. For example, 60 to 100
            // with 5 tempos sets an increment of (100 - 60) / 4 = 10.
            const auto count = std::max ((int) value, start >= end ? 1 : 2);
            // One tempo between equal ends has no step to compute; the increment stays.
            if (count > 1)
                m_phrase.setTempoIncrement ((float) ((end - start) / (count - 1)));
            break;
        }
        case numFields: break;
    }

    // The refresh shows what the model kept, which may differ from what was typed.
    refreshFromModel();
}

void PhraseTrainerComponent::refreshFromModel()
{
    const auto start = (double) m_phrase.m_startBpm.get();
    const auto end = (double) m_phrase.m_endBpm.get();
    const auto increment = (double) m_phrase.m_incBpm.get();
    const auto numRepeats = (int) m_phrase.m_numRepeats.get();

    // Every field is rewritten, including the one just edited, so the rounded model value replaces
    // the typed text.
    m_power->setToggleState (m_phrase.isEnabled(), juce::dontSendNotification);
    getField (startBpm).setValue (roundHalfAway (start));
    getField (startPct).setValue (percentOf (start));
    getField (endBpm).setValue (roundHalfAway (end));
    getField (endPct).setValue (percentOf (end));
    getField (repeats).setValue (numRepeats);
    // The name selects how Next is drawn. setName does not redraw, hence the repaint.
    m_next.setName (numRepeats == 0 ? "xOutlined" : "Outlined");
    m_next.repaint();
    getField (incBpm).setValue (roundHalfAway (increment));
    getField (incPct).setValue (percentOf (increment));
    // The tempo count is not stored in the model; it is always derived from start, end and
    // increment.
    getField (tempoCount).setValue (countTempos (start, end, increment));
}

void PhraseTrainerComponent::loopingChanged (bool isLooping)
{
    // The component needs both a looping transport and at least two beat times.
    setEnabled (isLooping && hasBeats (m_beats));
}

void PhraseTrainerComponent::phraseTrainerEnabledChanged (bool enabled)
{
    m_power->setToggleState (enabled, juce::dontSendNotification);
    // Only Reset, Prev and Next follow the flag; Clear and the fields keep their state.
    for (auto* button : { &m_reset, &m_prev, &m_next })
        button->setEnabled (enabled);
}

void PhraseTrainerComponent::phraseTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Only these properties change what is shown; the others are ignored.
    if (property == IDs::PhraseTrainerEnabled || property == IDs::PhraseStartBpm || property == IDs::PhraseEndBpm
        || property == IDs::PhraseIncBpm || property == IDs::PhraseNumRepeats)
        refreshFromModel();
}

void PhraseTrainerComponent::phraseTrainerLoaded (PhraseTrainerDataModel&)
{
    // Both tempos at the clamp's floor: this song's settings were never made.
    if (m_phrase.m_startBpm.get() != 1.0f || m_phrase.m_endBpm.get() != 1.0f)
        return;

    // The percentages are shown as 60 and 100, and the increment field shows the percentage that
    // equals 5 BPM (500 / songTempo, so 4 for a song at 125).
    getField (startPct).setValue (60);
    getField (endPct).setValue (100);
    getField (incPct).setValue (songTempo > 0.0 ? roundHalfAway (500.0 / songTempo) : 0);
    // The model range becomes 60 to 100 percent of the song tempo, for example 72 to 120 BPM for a
    // song at 120.
    if (songTempo > 0.0)
        m_phrase.setTempoRange ((float) (0.6 * songTempo), (float) songTempo);
}

void PhraseTrainerComponent::avgBpmChanged (float avgBpm)
{
    // A start tempo of exactly 0 marks settings never made. In that case the percentages are reset
    // even when the song tempo did not change.
    const auto neverSet = m_phrase.m_startBpm.get() == 0.0f;
    if ((double) avgBpm == songTempo && ! neverSet)
        return;

    songTempo = avgBpm;
    if (neverSet)
    {
        getField (startPct).setValue (50);
        getField (endPct).setValue (100);
        getField (incPct).setValue (songTempo > 0.0 ? roundHalfAway (500.0 / songTempo) : 0);
    }

    // A song without a tempo keeps its settings as they are.
    if (songTempo <= 0.0)
        return;

    // The percentages are read back from the field text. Start and end are scaled to the new song
    // tempo while the BPM increment stays, so 50 and 100 percent at a new tempo of 140 give 70 to
    // 140.
    const auto startPercent = getField (startPct).getText().getDoubleValue();
    const auto endPercent = getField (endPct).getText().getDoubleValue();
    const auto increment = getField (incBpm).getText().getDoubleValue();
    m_phrase.songTempo = songTempo;
    m_phrase.setTempoRange ((float) (startPercent * 0.01 * songTempo), (float) (endPercent * 0.01 * songTempo));
    m_phrase.setTempoIncrement ((float) increment);
    refreshFromModel();
}

// Typed text is applied only when the editor closes, because labelTextChanged does nothing. The
// loop finds which field the label is.
void PhraseTrainerComponent::editorHidden (juce::Label* label, juce::TextEditor&)
{
    for (size_t i = 0; i < numFields; ++i)
        if (m_fields[i].get() == label)
            applyFieldValue ((Field) i, label->getText().getDoubleValue());
}
