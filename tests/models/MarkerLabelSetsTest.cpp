/*
 * Checks the marker label schemes. Each MarkerLabelSet maps marker texts to colours through an
 * ordered list of name patterns with an optional <default> entry, and MarkerLabelSets holds one
 * such set per lane, all loaded from a single MarkerLabelSets tree. The tests cover matching,
 * colouring a marker track as one undo step, listener batching, importing and exporting .mset
 * files with the questions these raise, and refusing invalid trees. Most tests start from the
 * built-in schemes, and questions go to a ScriptedPromptService, which records each one and gives
 * back the answer the test set.
 */
#include "models/MarkerLabelSets.h"

#include "models/Identifiers.h"
#include "support/LogCapture.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"
#include "ui/tracks/MarkerTrack.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// Parses the built-in scheme text that is embedded as binary data.
std::unique_ptr<juce::XmlElement> builtInSchemes()
{
    return juce::parseXML (juce::String::createStringFromData (BinaryData::DefaultMarkerLabelSets_xml,
                                                               BinaryData::DefaultMarkerLabelSets_xmlSize));
}

// Builds a scheme of the given lane type with one Label child per name and colour pair, kept in
// the given order because earlier entries win a match.
juce::ValueTree scheme (const juce::Identifier& type, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    juce::ValueTree tree (type);
    for (const auto& [name, colour] : entries)
        tree.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, colour } }), nullptr);
    return tree;
}

// A Sections tree of markers that carry only their text, so any colour on them comes from the test
// or from a scheme.
juce::ValueTree markers (std::initializer_list<const char*> texts)
{
    juce::ValueTree tree (IDs::Sections);
    for (auto* text : texts)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::markerText, text } }), nullptr);
    return tree;
}

juce::String colourOf (const juce::ValueTree& markersTree, int i) { return markersTree.getChild (i)[IDs::markerColor].toString(); }

// Counts the two notifications separately, so a test can tell one batched change from several
// ordinary ones.
struct CountingListener : MarkerLabelSet::Listener
{
    void labelSetChanged (juce::ValueTree&) override { ++changed; }
    void labelSetCommitted (juce::ValueTree&) override { ++committed; }
    int changed = 0, committed = 0;
};

/** The application's schemes as start-up makes them from the built-in text. */
class BuiltInSchemes : public ::testing::Test
{
protected:
    // The tree must be set before CreateLabelSets builds the per-lane sets from it; the ASSERT
    // stops the test if the built-in text is refused.
    void SetUp() override
    {
        ASSERT_TRUE (sets.SetTree (juce::ValueTree::fromXml (*builtInSchemes())));
        sets.CreateLabelSets (&prompts);
    }

    juce::File writeFile (const juce::String& text)
    {
        // Every call writes the same import.mset file, so each import reads only the latest text.
        auto file = testsupport::freshOutputFolder ("schemes").getChildFile ("import.mset");
        file.replaceWithText (text);
        return file;
    }

    ScriptedPromptService prompts;
    MarkerLabelSets sets;
};
} // namespace

TEST_F (BuiltInSchemes, MarkerTextsTakeTheFirstMatchingPatternElseTheDefault)
{
    struct Case { MarkerLabelSet* set; const char* text; juce::uint32 colour; };
    const auto fallback = juce::Colour (0xff010203);

    // The fallback colour is used only when a set has neither a matching pattern nor a default
    // entry, as with "other" in the waveform set.
    for (auto c : { Case { sets.m_sectionSet.get(), "Chorus 2", 0xFF5A9FE8 }, // "Chorus*", not "C*"
                    Case { sets.m_sectionSet.get(), "Bridge", 0xFFFFC857 },
                    Case { sets.m_sectionSet.get(), "Break", 0xFFFFA45C },
                    Case { sets.m_sectionSet.get(), "outro", 0xFFE8E8E8 },
                    Case { sets.m_sectionSet.get(), "Outro 2", 0xFFE4E4E4 }, // no pattern: the default entry
                    Case { sets.m_waveformSet.get(), "Vocals (lead)", 0xFF48CAE4 },
                    Case { sets.m_waveformSet.get(), "other", 0xff010203 } }) // no default entry: the fallback
        EXPECT_EQ (c.set->GetColourForLabel (c.text, fallback).getARGB(), c.colour) << c.text;
}

TEST_F (BuiltInSchemes, TheChordSchemeMatchesTextsWithoutItsIgnoredColon)
{
    // Stores "Cmin" at position 0. The chord set then matches "C:min" to it, so the colon in
    // marker texts is ignored when comparing.
    sets.m_chordSet->SetLabel ("Cmin", "ff112233", false, 0);

    EXPECT_EQ (sets.m_chordSet->GetColourForLabel ("C:min", {}).getARGB(), 0xff112233u);
    EXPECT_EQ (sets.m_chordSet->GetColourForLabel ("C:maj", {}).getARGB(), 0xFFE1E8C9u); // the default entry
    EXPECT_EQ (sets.m_chordSet->IndexOfLabel ("C:min"), 0);
}

TEST (MarkerLabelSet, WildcardsAndTheDefaultEntry)
{
    MarkerLabelSet set (scheme (IDs::SectionLabelSet, { { "?", "ff000001" }, { " <DEFAULT> ", "ff000002" }, { "*", "ff000003" } }));

    struct Case { const char* text; juce::uint32 colour; };
    // "?" needs exactly one character, so "X" takes it while "XY" and the empty text fall to "*".
    // The default entry sits before "*" yet serves only when no pattern matches, and its spaces
    // and capitals do not stop it being recognised.
    for (auto c : { Case { "X", 0xff000001 }, Case { "XY", 0xff000003 }, Case { "", 0xff000003 } })
        EXPECT_EQ (set.GetColourForLabel (c.text, {}).getARGB(), c.colour) << c.text;

    MarkerLabelSet onlyDefault (scheme (IDs::SectionLabelSet, { { "?", "ff000001" }, { " <DEFAULT> ", "ff000002" } }));
    EXPECT_EQ (onlyDefault.GetColourForLabel ("XY", {}).getARGB(), 0xff000002u);
    EXPECT_EQ (onlyDefault.IndexOfLabel ("<default>"), 1); // an ordinary name here
}

TEST (MarkerLabelSet, ApplyToMarkersLetsTheEarlierEntryWinAndKeepsUnmatchedColoursWithoutADefault)
{
    // "drums" matches both entries and the earlier "drum*" wins. "other" matches neither and, with
    // no default entry, keeps the colour it already had. Colours are written back in lower-case
    // hex.
    MarkerLabelSet set (scheme (IDs::WaveformLabelSet, { { "drum*", "FF0000AA" }, { "drums", "FF0000BB" } }));
    auto tree = markers ({ "drums", "other" });
    tree.getChild (1).setProperty (IDs::markerColor, "ff123456", nullptr);

    set.ApplyToMarkers (tree);

    EXPECT_EQ (colourOf (tree, 0), "ff0000aa");
    EXPECT_EQ (colourOf (tree, 1), "ff123456");
}

TEST (MarkerLabelSet, ApplySchemeToTrackIsOneUndoStep)
{
    MarkerLabelSet set (scheme (IDs::SectionLabelSet, { { "<default>", "FFE4E4E4" }, { "Verse*", "FF64C864" } }));
    juce::UndoManager undo;
    auto tree = markers ({ "Verse 1", "Solo" });
    MarkerTrack lane (&undo);
    lane.setMarkersTree (tree);

    // Both markers are coloured, the second by the default entry, and the whole change is one
    // named undo step; undoing it removes colour properties the markers never had before.
    set.ApplySchemeToTrack (&lane);
    EXPECT_EQ (colourOf (tree, 0), "ff64c864");
    EXPECT_EQ (colourOf (tree, 1), "ffe4e4e4");
    EXPECT_EQ (undo.getUndoDescription(), "Apply color scheme to track");

    undo.undo();
    EXPECT_FALSE (tree.getChild (0).hasProperty (IDs::markerColor));
    EXPECT_FALSE (tree.getChild (1).hasProperty (IDs::markerColor));
}

TEST (MarkerLabelSet, ApplySchemeToAnAlreadyColouredTrackWritesNothingButClosesItsTransaction)
{
    MarkerLabelSet set (scheme (IDs::SectionLabelSet, { { "<default>", "FFE4E4E4" }, { "Verse*", "FF64C864" } }));
    juce::UndoManager undo;
    auto tree = markers ({ "Verse 1", "Solo" });
    tree.getChild (0).setProperty (IDs::markerColor, "ff64c864", nullptr);
    tree.getChild (1).setProperty (IDs::markerColor, "ffe4e4e4", nullptr);
    MarkerTrack lane (&undo);
    lane.setMarkersTree (tree);

    // An unrelated edit is left open in its own transaction to show whether the scheme call closes
    // it.
    undo.beginNewTransaction ("Earlier edit");
    tree.setProperty (IDs::name, "before", &undo);

    // The markers already hold the scheme's colours, so nothing is written, yet a new transaction
    // is still begun.
    set.ApplySchemeToTrack (&lane);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0); // a new transaction is open and empty

    tree.setProperty (IDs::name, "after", &undo);
    EXPECT_EQ (undo.getUndoDescription(), ""); // later edits go into an unnamed step of their own
    undo.undo(); // only the later edit: the earlier one did not absorb it
    EXPECT_EQ (tree[IDs::name].toString(), "before");
    EXPECT_EQ (undo.getUndoDescription(), "Earlier edit");
}

TEST (MarkerLabelSet, BatchesTellTheListenersOnceAndLabelNamesKeepTheirPositions)
{
    MarkerLabelSet set (scheme (IDs::SectionLabelSet, { { "Intro*", "ff000001" }, { "<default>", "ff000002" }, { "<Bracketed>", "ff000003" } }));
    CountingListener listener;
    set.addListener (&listener);

    // Four colours for three entries: the batch sends one change and one commit, and the third
    // entry takes the third colour.
    set.SetColours ({ juce::Colour (0xff0000aa), juce::Colour (0xff0000bb), juce::Colour (0xff0000cc), juce::Colour (0xff0000dd) });
    EXPECT_EQ (listener.changed, 1);
    EXPECT_EQ (listener.committed, 1);
    EXPECT_EQ (set.GetTree().getChild (2)[IDs::color].toString(), "ff0000cc");

    set.SetLabel ("Verse", "ff000004", true); // no match: appended, and an ordinary change
    EXPECT_EQ (listener.changed, 2);

    // Without the flag, a trailing * is dropped, <default> stays as it is and any other bracketed
    // name shows as empty; with the flag the bracketed name appears.
    EXPECT_EQ (set.GetLabelNames (false), (std::vector<juce::String> { "Intro", "<default>", "", "Verse" }));
    EXPECT_EQ (set.GetLabelNames (true)[2], "<Bracketed>");

    juce::String name, colour;
    // An empty scheme gives an empty name and the colour string 0xFFFFFFFF as its first entry.
    MarkerLabelSet::GetFirstEntry (juce::ValueTree (IDs::NoteLabelSet), name, colour);
    EXPECT_EQ (name, "");
    EXPECT_EQ (colour, "0xFFFFFFFF");
    set.removeListener (&listener);
}

TEST_F (BuiltInSchemes, ImportingAnotherLanesSchemeAsksAndYesLoadsIt)
{
    const auto file = writeFile (R"(<SectionLabelSet><Label name="Verse*" color="FF64C864"/></SectionLabelSet>)");

    prompts.answerWith ("Yes");
    // The file holds the section lane's scheme, so importing it into the chord lane asks first.
    // Answering "Yes" loads its entries, which then carry the chord lane's type, and "Verse*"
    // reads back as "Verse".
    EXPECT_TRUE (sets.m_chordSet->ImportFromFile (file));

    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "This file contains the Label-Color scheme for a DIFFERENT track ");
    EXPECT_EQ (prompts.questions()[0].message, "It contains the SectionLabelSet\n\nDo you still want to import it anyways?");
    EXPECT_EQ (sets.m_chordSet->GetLabelNames (true), (std::vector<juce::String> { "Verse" }));
    EXPECT_TRUE (sets.m_chordSet->GetTree().hasType (IDs::ChordLabelSet));
}

TEST_F (BuiltInSchemes, ImportRefusesFilesWithoutThisLanesScheme)
{
    const auto before = sets.m_chordSet->GetTree().createCopy();

    // A LyricLabelSet file and a file that is not XML are both refused without any question.
    EXPECT_FALSE (sets.m_chordSet->ImportFromFile (writeFile (R"(<LyricLabelSet><Label name="x" color="FF000000"/></LyricLabelSet>)")));
    EXPECT_FALSE (sets.m_chordSet->ImportFromFile (writeFile ("not xml at all")));
    EXPECT_TRUE (prompts.questions().empty());

    prompts.answerWith ("Ok");
    // A whole-set file that fails validation brings an "Invalid data file" notice and is refused.
    EXPECT_FALSE (sets.m_chordSet->ImportFromFile (writeFile (R"(<MarkerLabelSets version="5"><SectionLabelSet/></MarkerLabelSets>)")));
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "Invalid data file");

    prompts.answerWith ("No");
    // A whole-set file raises its own question, and the answer No refuses it.
    EXPECT_FALSE (sets.m_chordSet->ImportFromFile (writeFile (R"(<MarkerLabelSets><ChordLabelSet/></MarkerLabelSets>)")));
    EXPECT_EQ (prompts.questions().back().title, "This file contains the Label-Color schemes for ALL tracks");

    // None of the refused imports changed the chord scheme.
    EXPECT_TRUE (sets.m_chordSet->GetTree().isEquivalentTo (before));
}

TEST (MarkerLabelSets, ValidTreesHoldTheFourRequiredSchemes)
{
    const auto tree = [] (std::initializer_list<juce::Identifier> types)
    {
        juce::ValueTree t (IDs::MarkerLabelSets);
        for (const auto& type : types)
            t.appendChild (juce::ValueTree (type), nullptr);
        return t;
    };

    // The time signature, section, chord and note schemes must all be present; a lyric scheme
    // cannot stand in for the note scheme, and three schemes are not enough.
    EXPECT_TRUE (MarkerLabelSets::IsValidTree (tree ({ IDs::TimeSigLabelSet, IDs::SectionLabelSet, IDs::ChordLabelSet, IDs::NoteLabelSet })));
    EXPECT_FALSE (MarkerLabelSets::IsValidTree (tree ({ IDs::TimeSigLabelSet, IDs::SectionLabelSet, IDs::ChordLabelSet, IDs::LyricLabelSet })));
    EXPECT_FALSE (MarkerLabelSets::IsValidTree (tree ({ IDs::TimeSigLabelSet, IDs::SectionLabelSet, IDs::ChordLabelSet })));
}

TEST_F (BuiltInSchemes, LoadingAnInvalidTreeFailsAndKeepsTheSchemesInUse)
{
    testsupport::LogCapture log;
    const auto before = sets.getTree().createCopy();
    const auto invalid = juce::parseXML (R"(<MarkerLabelSets version="7"><TimeSigLabelSet/><SectionLabelSet/><ChordLabelSet/><LyricLabelSet/></MarkerLabelSets>)");

    // The invalid tree is refused, the schemes stay as they were, and exactly one log line is
    // written.
    EXPECT_FALSE (sets.LoadFromTree (*invalid));
    EXPECT_TRUE (sets.getTree().isEquivalentTo (before));
    EXPECT_EQ (log.getLines().size(), 1);

    // A valid tree replaces every scheme; one it lacks is emptied.
    const auto valid = juce::parseXML (R"(<MarkerLabelSets version="6"><TimeSigLabelSet/><SectionLabelSet><Label name="A" color="FF000001"/></SectionLabelSet><ChordLabelSet/><NoteLabelSet/></MarkerLabelSets>)");
    CountingListener listener;
    sets.m_waveformSet->addListener (&listener);

    // The valid tree's version is taken on and its section entries replace the old ones. The
    // waveform set, which the tree lacks, is emptied with a single commit notification.
    EXPECT_TRUE (sets.LoadFromTree (*valid));
    EXPECT_EQ ((int) sets.getTree()[IDs::version], 6);
    EXPECT_EQ (sets.m_sectionSet->GetLabelNames (true), (std::vector<juce::String> { "A" }));
    EXPECT_EQ (sets.m_waveformSet->GetTree().getNumChildren(), 0);
    EXPECT_EQ (listener.committed, 1);
    sets.m_waveformSet->removeListener (&listener);
}

TEST_F (BuiltInSchemes, ExportedSchemesHaveTheFileFormAndImportAgain)
{
    const auto folder = testsupport::freshOutputFolder ("export");
    // With no extension given, the export adds .mset and writes this lane's scheme alone, with
    // CRLF line ends and escaped names.
    const auto file = MarkerLabelSet::ExportToFile (sets.m_noteSet->GetTree(), folder.getChildFile ("Notes"));

    ASSERT_EQ (file, folder.getChildFile ("Notes.mset"));
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NoteLabelSet>\r\n"
                                        "  <Label name=\"&lt;default&gt;\" color=\"FFA1C9FD\"/>\r\n"
                                        "  <Label name=\"Practice This!\" color=\"FFFF1818\"/>\r\n</NoteLabelSet>\r\n");

    // The first colour is overwritten, and importing the exported file brings back the original
    // colour.
    sets.m_noteSet->SetColours ({ juce::Colours::black });
    EXPECT_TRUE (sets.m_noteSet->ImportFromFile (file));
    EXPECT_EQ (sets.m_noteSet->GetColours()[0].getARGB(), 0xFFA1C9FDu);

    // Exporting the whole tree keeps its MarkerLabelSets root and version attribute.
    const auto all = MarkerLabelSet::ExportToFile (sets.getTree(), folder.getChildFile ("All.xml"));
    EXPECT_TRUE (juce::parseXML (all)->hasTagName ("MarkerLabelSets"));
    EXPECT_TRUE (juce::parseXML (all)->hasAttribute ("version"));
}
