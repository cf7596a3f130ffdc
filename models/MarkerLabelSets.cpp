/*
 * Keeps the application's label-colour schemes on one "MarkerLabelSets" tree. SetTree accepts only
 * a tree that IsValidTree passes. CreateLabelSets then binds one MarkerLabelSet to each of the
 * seven children, creating any that are missing, and LoadFromTree later overwrites those bound
 * children in place. Each scheme holds its child tree, not the root, so SetTree has to come before
 * CreateLabelSets; schemes made earlier stay on the children of the tree they were made on.
 */
#include "models/MarkerLabelSets.h"

#include "models/Identifiers.h"

MarkerLabelSets::MarkerLabelSets()
    : m_labelSetsTree (IDs::MarkerLabelSets)
{
}

bool MarkerLabelSets::IsValidTree (const juce::ValueTree& tree)
{
    // The child count alone is passed by any four children; the four lookups then demand the
    // required schemes, so a tree holding exactly those four is valid.
    return tree.hasType (IDs::MarkerLabelSets)
        && tree.getNumChildren() > 3
        && tree.getChildWithName (IDs::TimeSigLabelSet).isValid()
        && tree.getChildWithName (IDs::SectionLabelSet).isValid()
        && tree.getChildWithName (IDs::ChordLabelSet).isValid()
        && tree.getChildWithName (IDs::NoteLabelSet).isValid();
}

bool MarkerLabelSets::SetTree (juce::ValueTree labelSetsTree)
{
    if (! IsValidTree (labelSetsTree))
    {
        juce::Logger::writeToLog ("MarkerLabelSets: the stored Label-Color schemes are invalid; the schemes in use are kept.");
        return false;
    }

    m_labelSetsTree = std::move (labelSetsTree);
    return true;
}

void MarkerLabelSets::CreateLabelSets (PromptService* prompts)
{
    const auto make = [this, prompts] (const juce::Identifier& type)
    {
        auto set = CreateLabelSet (type);
        set->SetPromptService (prompts);
        return set;
    };

    m_timeSigSet = make (IDs::TimeSigLabelSet);
    m_sectionSet = make (IDs::SectionLabelSet);
    m_chordSet = make (IDs::ChordLabelSet);
    m_noteSet = make (IDs::NoteLabelSet);
    m_lyricSet = make (IDs::LyricLabelSet);
    m_extControllersSet = make (IDs::ExtControllersLabelSet);
    m_waveformSet = make (IDs::WaveformLabelSet);

    // Chord texts such as "C:maj" are matched as "Cmaj".
    m_chordSet->SetIgnoredChars (":");
}

std::shared_ptr<MarkerLabelSet> MarkerLabelSets::CreateLabelSet (const juce::Identifier& type)
{
    // getChildWithName takes the first child of the type, so a duplicate is ignored; a missing
    // child is appended without undo and so becomes part of the stored settings.
    auto child = m_labelSetsTree.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        m_labelSetsTree.appendChild (child, nullptr);
    }

    return std::make_shared<MarkerLabelSet> (child);
}

bool MarkerLabelSets::LoadFromTree (const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase (IDs::MarkerLabelSets.toString()))
    {
        juce::Logger::writeToLog ("MarkerLabelSets: the data is not a set of Label-Color schemes; the schemes in use are kept.");
        return false;
    }

    const auto tree = juce::ValueTree::fromXml (element);

    if (! IsValidTree (tree))
    {
        juce::Logger::writeToLog ("MarkerLabelSets: the Label-Color schemes lack a required scheme "
                                  "(TimeSig, Section, Chord and Note); the schemes in use are kept.");
        return false;
    }

    // Only the root's own properties are copied here; each scheme's contents come through its own
    // CopyFrom, so the scheme keeps its child tree and its listeners hear the change as one batch.
    m_labelSetsTree.copyPropertiesFrom (tree, nullptr);

    for (auto* set : { m_timeSigSet.get(), m_sectionSet.get(), m_chordSet.get(), m_noteSet.get(),
                       m_extControllersSet.get(), m_waveformSet.get(), m_lyricSet.get() })
    {
        // The pointers are null until CreateLabelSets has run; in that case only the root
        // properties change, yet the call still returns true.
        if (set != nullptr)
            set->CopyFrom (tree.getChildWithName (set->GetTree().getType())); // missing: the scheme empties
    }

    return true;
}
