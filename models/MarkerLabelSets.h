#pragma once

#include "models/MarkerLabelSet.h"

#include <memory>

/** The application's seven label-colour schemes, one per kind of marker lane, kept in the settings'
    "MarkerLabelSets" tree (not per song).

    Start-up assigns the settings' tree with SetTree and creates the schemes with CreateLabelSets;
    afterwards every change of a scheme goes straight into the settings. Message thread only.
*/
class MarkerLabelSets
{
public:
    MarkerLabelSets();

    /** True for a "MarkerLabelSets" tree holding more than three schemes, among them the
        time-signature, section, chord and note schemes; the other three may be missing. */
    static bool IsValidTree (const juce::ValueTree& tree);

    /** Uses the settings' tree from now on; a tree that fails IsValidTree is refused (false). */
    bool SetTree (juce::ValueTree labelSetsTree);

    /** Creates the seven schemes on the tree's children (adding the missing ones) and gives the
        chord scheme its ignored ":"; the prompt service answers the schemes' import questions. */
    void CreateLabelSets (PromptService* prompts);

    /** A scheme bound to the first child of that type, appended empty when there is none. */
    std::shared_ptr<MarkerLabelSet> CreateLabelSet (const juce::Identifier& type);

    /** Replaces all seven schemes from an all-schemes element. A wrong root or a tree that fails
        IsValidTree changes nothing, is logged and gives false; the schemes in use stay. */
    bool LoadFromTree (const juce::XmlElement& element);

    const juce::ValueTree& getTree() const noexcept { return m_labelSetsTree; }

    juce::ValueTree m_labelSetsTree;
    std::shared_ptr<MarkerLabelSet> m_timeSigSet, m_sectionSet, m_chordSet, m_noteSet, m_lyricSet,
        m_extControllersSet, m_waveformSet;
    juce::String m_lastFolders[2]; // remembered by the scheme editor's file dialogs

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelSets)
};
