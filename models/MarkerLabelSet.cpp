/*
 * Manages a label-colour scheme held in a ValueTree whose Label children each pair a wildcard name
 * pattern with a colour. Markers are coloured by matching their text against those patterns in
 * child order. An entry named as the default label is skipped during matching and instead colours
 * whatever no other entry matched. Files are read and written as XML, with questions and errors
 * routed through the optional PromptService. Bulk edits set m_batchUpdate so notifyChanged stays
 * quiet, then endBatch sends one changed and one committed notification.
 */
#include "models/MarkerLabelSet.h"

#include "app/PromptService.h"
#include "models/Identifiers.h"
#include "models/VariantConverters.h"
#include "ui/tracks/MarkerTrack.h"

namespace
{
juce::String entryName (const juce::ValueTree& entry) { return entry[IDs::name].toString().trim(); }

juce::Colour entryColour (const juce::ValueTree& entry)
{
    return juce::VariantConverter<juce::Colour>::fromVar (entry[IDs::color]);
}

juce::String stripWildcards (const juce::String& name)
{
    return name.removeCharacters ("*?").trim();
}

/** Shows an alert with a single "Ok" button. */
void tellUser (PromptService* prompts, const juce::String& title, const juce::String& message)
{
    // Without a PromptService the message is dropped silently.
    if (prompts != nullptr)
        prompts->ask ({ PromptService::Icon::warning, title, message, { "Ok" } });
}

bool askYesNo (PromptService* prompts, const juce::String& title, const juce::String& message)
{
    // Without a PromptService the answer counts as No, so imports that need confirmation are
    // declined.
    return prompts != nullptr && prompts->confirm (title, message, "Yes", "No");
}
} // namespace

MarkerLabelSet::MarkerLabelSet (juce::ValueTree labelSetTree, PromptService* prompts)
    : m_labelSetTree (std::move (labelSetTree)),
      m_prompts (prompts)
{
    // Paired with removeListener in the destructor, so the tree holds no listener after this
    // object is gone.
    m_labelSetTree.addListener (this);
}

MarkerLabelSet::~MarkerLabelSet()
{
    m_labelSetTree.removeListener (this);
}

//==============================================================================
bool MarkerLabelSet::IsDefaultLabel (const juce::String& text)
{
    return text.trim().equalsIgnoreCase (defaultLabel);
}

bool MarkerLabelSet::matches (const juce::String& pattern, const juce::String& text)
{
    // Case-insensitive wildcard match with the entry name as the pattern: "verse*" matches "Verse
    // 2".
    return text.matchesWildcard (pattern, true);
}

juce::String MarkerLabelSet::prepare (const juce::String& text) const
{
    // Characters listed in m_ignoredChars are removed before matching or storing, so texts and
    // patterns are compared without them.
    return m_ignoredChars.isEmpty() ? text : text.removeCharacters (m_ignoredChars);
}

int MarkerLabelSet::firstDefaultEntry() const
{
    for (int i = 0; i < m_labelSetTree.getNumChildren(); ++i)
        if (IsDefaultLabel (m_labelSetTree.getChild (i)[IDs::name].toString()))
            return i;

    return -1;
}

// The first non-default entry in tree order whose pattern matches wins; otherwise the first
// default entry's colour is used; otherwise the caller's fallback.
juce::Colour MarkerLabelSet::GetColourForLabel (const juce::String& text, juce::Colour fallback) const
{
    const auto prepared = prepare (text).toLowerCase();

    for (const auto& entry : m_labelSetTree)
    {
        const auto name = entryName (entry);

        if (! IsDefaultLabel (name) && matches (name, prepared))
            return entryColour (entry);
    }

    if (const auto index = firstDefaultEntry(); index >= 0)
        return entryColour (m_labelSetTree.getChild (index));

    return fallback;
}

void MarkerLabelSet::ApplyToMarkers (juce::ValueTree markers) const
{
    const auto numMarkers = markers.getNumChildren();

    if (numMarkers == 0)
        return;

    // Tracks which markers already have a colour, so an earlier entry takes priority over later
    // ones: with "Chorus*" before "C*", a marker "Chorus 1" takes the first colour and "Coda" the
    // second.
    std::vector<bool> coloured ((size_t) numMarkers, false);
    const auto colourMarker = [&] (int i, const juce::Colour c)
    {
        // Written with no undo manager, so this change cannot be undone.
        markers.getChild (i).setProperty (IDs::markerColor, juce::VariantConverter<juce::Colour>::toVar (c), nullptr);
        coloured[(size_t) i] = true;
    };

    for (const auto& entry : m_labelSetTree)
    {
        const auto name = entryName (entry);

        if (IsDefaultLabel (name))
            continue;

        for (int i = 0; i < numMarkers; ++i)
            if (! coloured[(size_t) i] && matches (name, prepare (markers.getChild (i)[IDs::markerText].toString())))
                colourMarker (i, entryColour (entry));
    }

    // Markers that no entry matched take the default entry's colour; with no default entry, they
    // keep whatever colour they had.
    if (const auto index = firstDefaultEntry(); index >= 0)
        for (int i = 0; i < numMarkers; ++i)
            if (! coloured[(size_t) i])
                colourMarker (i, entryColour (m_labelSetTree.getChild (index)));
}

void MarkerLabelSet::ApplySchemeToTrack (MarkerTrack* track) const
{
    if (track == nullptr || track->getNumMarkers() == 0)
        return;

    auto* undoManager = track->getUndoManager();

    // All colour writes below join this one named transaction, so a single undo reverts the whole
    // scheme.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction ("Apply color scheme to track");

    const auto numMarkers = track->getNumMarkers();
    std::vector<bool> coloured ((size_t) numMarkers, false);

    // Written only where the colour changes, so that an unchanged lane leaves no undo step.
    const auto colourMarker = [&] (int i, const juce::Colour c)
    {
        auto& marker = track->getMarker (i);

        // A colour still using its default is written even when it is equal, so it becomes an
        // explicitly stored value.
        if (marker.markerColor.isUsingDefault() || marker.markerColor.get() != c)
            marker.markerColor.setValue (c, undoManager);

        coloured[(size_t) i] = true;
    };

    for (const auto& entry : m_labelSetTree)
    {
        const auto name = entryName (entry);

        if (IsDefaultLabel (name))
            continue;

        for (int i = 0; i < numMarkers; ++i)
            if (! coloured[(size_t) i] && matches (name, prepare (track->getMarker (i).markerText.get())))
                colourMarker (i, entryColour (entry));
    }

    if (const auto index = firstDefaultEntry(); index >= 0)
        for (int i = 0; i < numMarkers; ++i)
            if (! coloured[(size_t) i])
                colourMarker (i, entryColour (m_labelSetTree.getChild (index)));

    track->repaint();

    // Later edits of the lane must not join this step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

// Unlike colour lookup, this also matches the default entry; it returns the first matching index
// or -1.
int MarkerLabelSet::IndexOfLabel (const juce::String& text) const
{
    const auto prepared = prepare (text);

    for (int i = 0; i < m_labelSetTree.getNumChildren(); ++i)
        if (matches (entryName (m_labelSetTree.getChild (i)), prepared))
            return i;

    return -1;
}

void MarkerLabelSet::SetLabel (const juce::String& name, const juce::String& colourText, bool replaceIfExists, int index)
{
    const auto prepared = prepare (name);

    if (replaceIfExists)
    {
        // Stored patterns are matched against the name, so a name "Chorus" replaces the colour of
        // an existing "C*" entry rather than adding a new one.
        if (const auto found = IndexOfLabel (prepared); found >= 0)
        {
            m_labelSetTree.getChild (found).setProperty (IDs::color, colourText, nullptr);
            return;
        }
    }

    // The name is stored with ignored characters already removed, the colour is kept as the given
    // text, and the change is not undoable.
    m_labelSetTree.addChild (juce::ValueTree (IDs::Label, { { IDs::name, prepared }, { IDs::color, colourText } }),
                             index, nullptr);
}

std::vector<juce::String> MarkerLabelSet::GetLabelNames (bool keepBracketed) const
{
    std::vector<juce::String> names;

    for (const auto& entry : m_labelSetTree)
    {
        if (! entry.hasType (IDs::Label))
            continue;

        auto name = stripWildcards (entry[IDs::name].toString());

        // Bracketed names such as "<x>" become empty unless kept or default, but they still take a
        // slot, so positions line up with GetColours, which filters on the same Label type.
        if (! keepBracketed && name.startsWith ("<") && name.endsWith (">") && ! IsDefaultLabel (name))
            name = {};

        names.push_back (name);
    }

    return names;
}

std::vector<juce::Colour> MarkerLabelSet::GetColours() const
{
    std::vector<juce::Colour> colours;

    for (const auto& entry : m_labelSetTree)
        if (entry.hasType (IDs::Label))
            colours.push_back (entryColour (entry));

    return colours;
}

void MarkerLabelSet::SetColours (const std::vector<juce::Colour>& colours)
{
    m_batchUpdate = true;

    // Only the first min(entries, colours) entries change: extra colours are ignored and later
    // entries keep theirs.
    const auto count = std::min ((size_t) m_labelSetTree.getNumChildren(), colours.size());

    for (size_t i = 0; i < count; ++i)
        SetColourAt (m_labelSetTree, (int) i, colours[i]);

    endBatch();
}

void MarkerLabelSet::CopyFrom (const juce::ValueTree& source)
{
    m_batchUpdate = true;

    // Copying the tree onto itself changes nothing, yet endBatch still notifies listeners.
    if (source != m_labelSetTree)
    {
        // An invalid source clears the properties here and, having no children, leaves the scheme
        // empty.
        if (source.isValid())
            m_labelSetTree.copyPropertiesFrom (source, nullptr);
        else
            m_labelSetTree.removeAllProperties (nullptr);

        // Copied before the scheme is emptied: the source may be one of its own entries.
        const auto copy = source.createCopy();
        m_labelSetTree.removeAllChildren (nullptr);

        for (const auto& child : copy)
            m_labelSetTree.appendChild (child.createCopy(), nullptr);
    }

    endBatch();
}

bool MarkerLabelSet::ApplyFromXml (const juce::XmlElement& element)
{
    // The tag must equal the scheme's own type, ignoring case; otherwise nothing changes.
    if (! element.getTagName().equalsIgnoreCase (m_labelSetTree.getType().toString()))
        return false;

    CopyFrom (juce::ValueTree::fromXml (element));
    return true;
}

bool MarkerLabelSet::ImportFromFile (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> root;

    try
    {
        root = juce::parseXML (file);
    }
    catch (const std::exception& e)
    {
        tellUser (m_prompts, "Error reading file", "An error occurred while reading the file:\n" + juce::String (e.what()));
        return false;
    }
    catch (...)
    {
        tellUser (m_prompts, "Error reading file", "An unknown error occurred while reading the file.");
        return false;
    }

    // A parse failure that throws nothing returns false without telling the user.
    if (root == nullptr)
        return false;

    const auto ownType = m_labelSetTree.getType().toString();
    const auto tag = root->getTagName();

    // Three layouts are accepted: the scheme itself, a container of all schemes holding one of
    // this type, or another lane's scheme imported after confirmation.
    if (tag.equalsIgnoreCase (ownType))
        return ApplyFromXml (*root);

    if (tag.equalsIgnoreCase (IDs::MarkerLabelSets.toString()))
    {
        const auto* child = [&]() -> const juce::XmlElement*
        {
            for (auto* e : root->getChildIterator())
                if (e->getTagName().equalsIgnoreCase (ownType))
                    return e;
            return nullptr;
        }();

        if (child == nullptr)
        {
            tellUser (m_prompts, "Invalid data file",
                      "The selected file doesn't contain an individual Label-Color scheme for this track.");
            return false;
        }

        if (! askYesNo (m_prompts, "This file contains the Label-Color schemes for ALL tracks",
                        "Do you want to import just the Label-Color scheme for this track?"))
            return false;

        return ApplyFromXml (*child);
    }

    for (const auto& laneType : { IDs::TimeSigLabelSet, IDs::SectionLabelSet, IDs::ChordLabelSet, IDs::NoteLabelSet })
    {
        if (! tag.equalsIgnoreCase (laneType.toString()))
            continue;

        if (! askYesNo (m_prompts, "This file contains the Label-Color scheme for a DIFFERENT track ",
                        "It contains the " + tag + "\n\nDo you still want to import it anyways?"))
            return false;

        // Renamed so that ApplyFromXml's tag check accepts the other lane's scheme.
        root->setTagName (ownType);
        return ApplyFromXml (*root);
    }

    // Any other root tag is rejected without a message.
    return false;
}

juce::File MarkerLabelSet::ExportToFile (const juce::ValueTree& tree, const juce::File& file)
{
    // A file with no extension gets ".mset": "scheme" becomes "scheme.mset", while "scheme.xml" is
    // kept.
    const auto target = file.getFileExtension().isEmpty() ? file.withFileExtension (".mset") : file;
    // Returns the written file, or an empty File when the tree gives no XML or the write fails.
    const auto xml = tree.createXml();

    // The framework writes through a temporary file, so a failed write leaves an older file whole.
    return xml != nullptr && xml->writeTo (target) ? target : juce::File();
}

void MarkerLabelSet::NotifyListeners()
{
    m_listeners.call ([this] (Listener& l) { l.labelSetCommitted (m_labelSetTree); });
}

//==============================================================================
void MarkerLabelSet::SetColourAt (juce::ValueTree scheme, int i, juce::Colour c)
{
    // An index out of range yields an invalid child, and nothing is written.
    auto entry = scheme.getChild (i);

    if (entry.isValid())
        entry.setProperty (IDs::color, juce::VariantConverter<juce::Colour>::toVar (c), nullptr);
}

juce::Colour MarkerLabelSet::GetColourAt (const juce::ValueTree& scheme, int i)
{
    const auto entry = scheme.getChild (i);
    // An index out of range gives a default-constructed Colour.
    return entry.isValid() ? entryColour (entry) : juce::Colour();
}

void MarkerLabelSet::GetEntry (const juce::ValueTree& scheme, int i, juce::String& name, juce::String& colourText)
{
    // An index out of range reads an invalid child, so both outputs become empty strings.
    const auto entry = scheme.getChild (i);
    name = entry[IDs::name].toString();
    colourText = entry[IDs::color].toString();
}

void MarkerLabelSet::GetEntryForMatching (const juce::ValueTree& scheme, int i, juce::String& name, juce::String& colourText)
{
    GetEntry (scheme, i, name, colourText);
    name = stripWildcards (name);
}

void MarkerLabelSet::GetFirstEntry (const juce::ValueTree& scheme, juce::String& name, juce::String& colourText)
{
    // An empty scheme still yields a usable colour text rather than an empty one.
    if (scheme.getNumChildren() == 0)
    {
        name = {};
        colourText = "0xFFFFFFFF";
        return;
    }

    GetEntry (scheme, 0, name, colourText);
}

bool MarkerLabelSet::ConfirmOverwrite (const juce::String& path, PromptService& prompts)
{
    // FLNM in the message is replaced by the path.
    return prompts.confirm ("File already exists",
                            juce::String ("There's already a file called: FLNM").replace ("FLNM", path)
                                + "\n\nAre you sure you want to overwrite it?",
                            "Overwrite", "Cancel");
}

//==============================================================================
void MarkerLabelSet::notifyChanged()
{
    // Quiet while a batch runs, so a bulk update produces one notification from endBatch instead
    // of one per call.
    if (! m_batchUpdate)
        m_listeners.call ([this] (Listener& l) { l.labelSetChanged (m_labelSetTree); });
}

void MarkerLabelSet::endBatch()
{
    // The flag is cleared first, and listeners hear labelSetChanged before labelSetCommitted.
    m_batchUpdate = false;
    m_listeners.call ([this] (Listener& l) { l.labelSetChanged (m_labelSetTree); });
    NotifyListeners();
}
