/*
 * Builds the metronome options panel: a box for clicks per beat and, inside a "Sounds" group,
 * three boxes that choose the sound of beat one, of the other beats and of the subdivision clicks.
 * Each box's onChange writes its choice straight to the metronome model. showModelChoices reads
 * the model back into the boxes, and with dontSendNotification it does so without writing to the
 * model again. Sound ids are offset by one, so id 1 can be "None" while id 0 stays the ComboBox's
 * "nothing selected".
 */
#include "ui/practice/MetronomeOptionsComponent.h"

#include "audio/MetronomeAudioSource.h"
#include "document/MetronomeDataModel.h"
#include "ui/look/AppLookAndFeel.h"

MetronomeOptionsComponent::MetronomeOptionsComponent (MetronomeDataModel& metronome, const MetronomeAudioSource* source)
    : m_metronome (metronome)
{
    setSize (contentWidth, contentHeight);

    makeSoundChoiceBox (m_subdivisions);
    // The id of a subdivision is its number of clicks per beat.
    m_subdivisions.addItem ("none", 1);
    m_subdivisions.addItem ("8ths", 2);
    m_subdivisions.addItem ("16ths", 4);
    m_subdivisions.addItem ("triplets", 3);
    m_subdivisions.setBounds (108, 14, 90, 20);
    addAndMakeVisible (m_subdivisions);
    addAndMakeVisible (attachCaptionLabel (m_subdivisionsCaption, &m_subdivisions, true));
    m_subdivisions.onChange = [this]
    {
        // getSelectedId gives 0 when no item is selected, so the model is written only for a real
        // choice.
        if (const auto id = m_subdivisions.getSelectedId(); id > 0)
            m_metronome.setSubdivisions (id);
    };

    m_group.setBounds (10, 46, 200, 108);
    addAndMakeVisible (m_group);

    // Captions are in slot order: index i serves the model's slot i + 1.
    static const char* const captions[] = { "Beat 1:", "Other Beats:", "Subdivisions:" };
    for (int i = 0; i < 3; ++i)
    {
        auto& box = m_sounds[(size_t) i];
        makeSoundChoiceBox (box);
        fillSoundChoices (box, source);
        // Rows sit 24 pixels apart in the group's coordinates, at y 30, 54 and 78.
        box.setBounds (98, 30 + 24 * i, 90, 20);
        m_group.addAndMakeVisible (box);

        auto& caption = m_soundCaptions[(size_t) i];
        caption.setName ("label");
        caption.setText (captions[i], juce::dontSendNotification);
        // Beside its box, in the box's parent: an attached label takes the box's coordinates as its own.
        m_group.addAndMakeVisible (attachCaptionLabel (caption, &box, true));

        // box refers to an element of the member array, and the lambda is stored in that same box.
        box.onChange = [this, &box, slot = i + 1]
        {
            // Model sound numbers are ids minus one: "None" (id 1) becomes sound 0, and a click
            // listed with id n + 1 becomes sound n.
            if (const auto id = box.getSelectedId(); id > 0)
                m_metronome.setBeatSound (slot, id - 1);
        };
    }
}

MetronomeOptionsComponent::~MetronomeOptionsComponent() = default;

void MetronomeOptionsComponent::showModelChoices (juce::NotificationType notification)
{
    // With sendNotification the onChange handlers fire and write the same values back to the
    // model.
    m_subdivisions.setSelectedId (m_metronome.getSubdivisions(), notification);
    for (int slot = 1; slot <= 3; ++slot)
        getSoundBox (slot).setSelectedId (m_metronome.getBeatSound (slot) + 1, notification);
}

void MetronomeOptionsComponent::makeSoundChoiceBox (juce::ComboBox& box)
{
    box.setName ("cb");
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setWantsKeyboardFocus (false);
    box.setTextWhenNoChoicesAvailable ("(no choices)");
}

void MetronomeOptionsComponent::fillSoundChoices (juce::ComboBox& box, const MetronomeAudioSource* source)
{
    // The box is cleared first, so filling it twice does not duplicate the items.
    box.clear (juce::dontSendNotification);
    box.addItem ("None", 1);

    if (source == nullptr)
    {
        // Without a source, the built-in clicks are offered with their MIDI note + 1 as the id, so
        // the stored sound number is the note.
        for (auto& sound : MetronomeAudioSource::getBuiltInClickSounds())
            box.addItem (sound.name, sound.midiNote + 1);
        return;
    }

    // With a source, numbers 1 to maxSoundNumber are probed and only those with a name are listed.
    // Gaps do no harm, because the id follows the number and not the position in the list.
    for (int note = 1; note <= MetronomeDataModel::maxSoundNumber; ++note)
        if (const auto name = source->getClickName (note); name.isNotEmpty())
            box.addItem (name, note + 1);
}
