#pragma once

#include "models/ModelListenerList.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

class MarkerTrack;
class PromptService;

/** One label-colour scheme: an ordered list of "Label" entries, each a name pattern ("*" any run of
    characters, "?" one character, case ignored) and an ARGB colour, plus an optional "<default>" entry
    for texts that no pattern matches. The first matching entry wins.

    The scheme lives in a child of the application's "MarkerLabelSets" tree and listens to it, so every
    change reaches its listeners. Message thread only; the import questions are modal.
*/
class MarkerLabelSet : public juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** After any change of the scheme while no batch runs, and once at the end of a batch. */
        virtual void labelSetChanged (juce::ValueTree& labelSetTree) { juce::ignoreUnused (labelSetTree); }
        /** After a batch, and when the scheme editor closes. */
        virtual void labelSetCommitted (juce::ValueTree& labelSetTree) { juce::ignoreUnused (labelSetTree); }
    };

    /** A scheme bound to its tree; the prompt service (may be null) answers the import questions. */
    explicit MarkerLabelSet (juce::ValueTree labelSetTree, PromptService* prompts = nullptr);
    ~MarkerLabelSet() override;

    juce::ValueTree& GetTree() noexcept { return m_labelSetTree; }

    //==============================================================================
    /** The colour of the first pattern matching the text, else of the first default entry, else the fallback. */
    juce::Colour GetColourForLabel (const juce::String& text, juce::Colour fallback) const;

    /** Writes "markerColor" of every child from its "markerText", without undo. Children that match no
        pattern get the default entry's colour, or keep theirs when there is none. */
    void ApplyToMarkers (juce::ValueTree markers) const;

    /** Recolours a lane's markers in one undo transaction of the lane's undo manager. */
    void ApplySchemeToTrack (MarkerTrack* track) const;

    /** The first entry (default entries included) whose pattern matches the text; -1 when none does. */
    int IndexOfLabel (const juce::String& text) const;

    /** Recolours the entry matching the name when asked to and one exists; otherwise inserts a new
        entry at the index (-1: at the end). */
    void SetLabel (const juce::String& name, const juce::String& colourText, bool replaceIfExists, int index = -1);

    /** Entry names without wildcards, one per entry; bracketed names other than "<default>" come back
        empty unless they are to be kept. */
    std::vector<juce::String> GetLabelNames (bool keepBracketed) const;

    std::vector<juce::Colour> GetColours() const;
    /** Sets the first colours in one batch. */
    void SetColours (const std::vector<juce::Colour>& colours);

    /** Replaces the scheme's properties and entries with those of another tree, in one batch. */
    void CopyFrom (const juce::ValueTree& source);

    /** Loads an element of the scheme's own type; false for any other element. */
    bool ApplyFromXml (const juce::XmlElement& element);

    /** Imports a scheme file, asking the user where the file holds more or another scheme. */
    bool ImportFromFile (const juce::File& file);

    /** Writes a scheme tree (or the whole "MarkerLabelSets" tree) as a scheme file: the XML declaration,
        an empty line, elements indented by two spaces, CR LF line ends. A name without extension gets
        ".mset"; the file is replaced only once written in full. Returns the file written, or none. */
    static juce::File ExportToFile (const juce::ValueTree& tree, const juce::File& file);

    /** Tells the listeners that an edit of the scheme was committed. */
    void NotifyListeners();

    /** Characters removed from marker texts before matching (":" for the chord scheme). */
    void SetIgnoredChars (const juce::String& chars) { m_ignoredChars = chars; }
    const juce::String& GetIgnoredChars() const noexcept { return m_ignoredChars; }

    void SetPromptService (PromptService* prompts) noexcept { m_prompts = prompts; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }
    bool hasListener (Listener* listener) const noexcept { return m_listeners.contains (listener); }

    //==============================================================================
    /** Entry i's colour := c as lower-case hex text, without undo; nothing when there is no entry i. */
    static void SetColourAt (juce::ValueTree scheme, int i, juce::Colour c);
    /** Entry i's colour; 0 when there is no entry i. */
    static juce::Colour GetColourAt (const juce::ValueTree& scheme, int i);
    /** The raw texts of entry i; empty when there is none. */
    static void GetEntry (const juce::ValueTree& scheme, int i, juce::String& name, juce::String& colourText);
    /** As GetEntry, the name without wildcards and trimmed. */
    static void GetEntryForMatching (const juce::ValueTree& scheme, int i, juce::String& name, juce::String& colourText);
    /** The first entry's texts; an empty name and "0xFFFFFFFF" for a scheme without entries. */
    static void GetFirstEntry (const juce::ValueTree& scheme, juce::String& name, juce::String& colourText);
    static bool IsDefaultLabel (const juce::String& text);
    /** Asks before an existing file is overwritten; true for "Overwrite". */
    static bool ConfirmOverwrite (const juce::String& path, PromptService& prompts);

    static constexpr const char* defaultLabel = "<default>";

private:
    /** The marker text as it is matched: ignored characters removed. */
    juce::String prepare (const juce::String& text) const;
    /** Index of the first default entry; -1 when there is none. */
    int firstDefaultEntry() const;
    static bool matches (const juce::String& pattern, const juce::String& text);

    void notifyChanged();
    void endBatch();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { notifyChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { notifyChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { notifyChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { notifyChanged(); }
    void valueTreeParentChanged (juce::ValueTree&) override { notifyChanged(); }
    void valueTreeRedirected (juce::ValueTree&) override { notifyChanged(); }

    juce::ValueTree m_labelSetTree;
    bool m_batchUpdate = false;
    ModelListenerList<Listener> m_listeners;
    juce::String m_ignoredChars;
    PromptService* m_prompts = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelSet)
};
