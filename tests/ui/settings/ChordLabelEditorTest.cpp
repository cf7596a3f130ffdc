/*
 * Tests ChordLabelEditor and its GroupToggleButtons groups through a helper that gives each test
 * its own application, settings folder, song key and display transposition. Labels go in through
 * the editor's text value and are read back from it, with button clicks in between. The tests
 * check the canonical label written back, which buttons light up, how notes are spelled for the
 * key and chord, the quality-splitting helpers and a themed snapshot. show() and readBack()
 * deliver text-value changes synchronously, while edits in the Other field arrive through the
 * message loop and must be pumped.
 */
#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/settings/ChordLabelEditor.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** An application with settings of its own, a song key and a chord editor. */
struct ChordEditor
{
    // Settings go to a fresh folder so that no test reads another's file. The key and
    // transposition are set before the editor is built.
    explicit ChordEditor (const char* key = "C", int userTranspose = 0)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Settings";
        options.filenameSuffix = ".settings";
        options.folderName = testsupport::freshOutputFolder ("ChordEditor").getFullPathName();
        app.m_settings = std::make_unique<AppSettings> (options);

        juce::String keyName (key);
        app.m_chordsModel.SetKey (keyName, false, false, nullptr);
        app.m_chordsModel.SetUserTranspose (userTranspose);
        editor = std::make_unique<ChordLabelEditor> (app.m_labelSets.m_chordSet);
    }

    /** Puts a label into the text value and lets the editor read it. */
    void show (const juce::String& label)
    {
        // The synchronous change message makes the editor read the label and rewrite it before
        // show returns, so label() called right afterwards sees the stored form.
        editor->GetTextValue() = label;
        editor->GetTextValue().getValueSource().sendChangeMessage (true);
    }

    juce::String label() const { return editor->GetTextValue().toString(); }

    // An exclusive group is clicked by turning the button on. A free group toggles it, so clicking
    // b9 twice turns it off again. Sync notification runs the group's handler before
    // setToggleState returns.
    static void click (GroupToggleButtons& group, const juce::String& id)
    {
        auto* button = group.findButton (id);
        ASSERT_NE (button, nullptr) << id;
        button->setToggleState (group.isExclusive() || ! button->getToggleState(), juce::sendNotificationSync);
    }

    /** Delivers the pending read-back of the label, as the message loop would before the next user action. */
    void readBack() { editor->GetTextValue().getValueSource().sendChangeMessage (true); }

    /** The ID of the button on in an exclusive group, "?" when none is. */
    static juce::String selected (GroupToggleButtons& group)
    {
        // Only the first lit button counts. The none button's ID is empty (the root group's ""
        // button is none), so a group showing none yields "" rather than "?".
        for (int i = 0; i < group.getNumButtons(); ++i)
            if (group.getButton (i).getToggleState())
                return group.getButton (i).getComponentID();
        return "?";
    }

    static juce::String extensionsOn (GroupToggleButtons& group)
    {
        // Returns all lit buttons in group order, for example "b9,#11", and an empty string when
        // none is lit.
        juce::StringArray on;
        for (int i = 0; i < group.getNumButtons(); ++i)
            if (group.getButton (i).getToggleState())
                on.add (group.getButton (i).getComponentID());
        return on.joinIntoString (",");
    }

    static juce::String texts (GroupToggleButtons& group)
    {
        // Uses the button texts rather than the IDs, so the spelling shown to the user can be
        // checked.
        juce::StringArray all;
        for (int i = 0; i < group.getNumButtons(); ++i)
            all.add (group.getButton (i).getButtonText());
        return all.joinIntoString (" ");
    }

    // Declared first so the application exists before app is bound to it, and is destroyed after
    // editor.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    std::unique_ptr<ChordLabelEditor> editor;
};
} // namespace

TEST (GroupToggleButtons, GridSizesAndReports)
{
    // The "x" takes a grid slot without making a button. With two columns, C to E fill the first
    // three rows with the gap beside E, so F begins the fourth row. Rows step by 28 and buttons
    // are 24 high.
    GroupToggleButtons root ("Root", { "C", "C#", "D", "D#", "E", "x", "F", "F#", "G", "G#", "A", "A#", "B", "%" }, true, 30, 2, false, true);
    EXPECT_EQ (root.getBounds().getWidth(), 84);
    EXPECT_EQ (root.getHeight(), 255);
    EXPECT_EQ (root.getNumButtons(), 14) << "none plus 13: the gap makes no button";
    EXPECT_TRUE (root.getButton (0).getToggleState()) << "none starts on";
    EXPECT_EQ (root.findButton ("F")->getBounds(), juce::Rectangle<int> (10, 58 + 3 * 28, 30, 24)) << "F starts the fourth row";

    // #9 is the sixth ID, so it lands in the second row and second column of four.
    GroupToggleButtons extensions ("Extensions", { "b5", "b9", "b13", "add2", "#5", "#9", "#11", "add4" }, false, 40, 4, true, false);
    EXPECT_EQ (extensions.getWidth(), 180);
    EXPECT_EQ (extensions.getHeight(), 83);
    EXPECT_EQ (extensions.findButton ("#9")->getBounds(), juce::Rectangle<int> (52, 54, 40, 24));

    juce::StringArray reported;
    // A free group reports every change, on or off. An exclusive group reports only the button
    // turned on, never the one it turns off.
    extensions.onSelect = [&] (const juce::String& id) { reported.add (id); };
    root.onSelect = [&] (const juce::String& id) { reported.add ("root " + id); };
    extensions.findButton ("b9")->setToggleState (true, juce::sendNotificationSync);
    extensions.findButton ("b9")->setToggleState (false, juce::sendNotificationSync);
    root.findButton ("D")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (root.getButton (0).getToggleState()) << "one on at a time";
    EXPECT_EQ (reported, juce::StringArray ({ "b9", "b9", "root D" })) << "exclusive groups report only the button turned on";
}

TEST (ChordLabelEditor, ClickingComposesCanonicalLabels)
{
    ChordEditor f;
    // A fresh editor writes "N" into the empty value. Its width equals its preferred width of 495,
    // and the play button lies inside it.
    EXPECT_EQ (f.label(), "N") << "the empty label reads as no chord";
    EXPECT_EQ (f.editor->getBounds().getWidth(), 495);
    EXPECT_EQ (f.editor->GetPreferredSize(), std::make_pair (495, 345));
    EXPECT_TRUE (f.editor->getLocalBounds().contains (f.editor->getPlayButton().getBounds()));

    // Each click rewrites the label at once: root and colon, then base quality, then form, then
    // extensions in parentheses. Clicking b9 a second time removes it.
    ChordEditor::click (f.editor->getRootGroup(), "C#");
    EXPECT_EQ (f.label(), "C#:");
    ChordEditor::click (f.editor->getBaseGroup(), "min");
    EXPECT_EQ (f.label(), "C#:m");
    ChordEditor::click (f.editor->getFormGroup(), "7");
    EXPECT_EQ (f.label(), "C#:m7");
    ChordEditor::click (f.editor->getExtensionsGroup(), "b9");
    ChordEditor::click (f.editor->getExtensionsGroup(), "#11");
    EXPECT_EQ (f.label(), "C#:m7(b9,#11)");
    ChordEditor::click (f.editor->getExtensionsGroup(), "b9");
    EXPECT_EQ (f.label(), "C#:m7(#11)");

    // The label's own change message is still pending after the clicks. Delivering it checks that
    // reading the label back leaves only #11 lit.
    f.readBack();
    EXPECT_EQ (ChordEditor::extensionsOn (f.editor->getExtensionsGroup()), "#11");

    // Typing into "Other:" moves the label's free text and turns the extensions off until it is empty.
    f.editor->getOtherTextField().setText ("riff", true);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.label() == "C#:m7~riff"; })) << f.label();
    EXPECT_FALSE (f.editor->getExtensionsGroup().findButton ("b5")->isEnabled());
    f.editor->getOtherTextField().setText ({}, true);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.label() == "C#:m7"; })) << f.label();
    EXPECT_TRUE (f.editor->getExtensionsGroup().findButton ("b5")->isEnabled());

    // % and none each replace the whole label, dropping base, form and extensions.
    ChordEditor::click (f.editor->getRootGroup(), "%");
    EXPECT_EQ (f.label(), "%");
    ChordEditor::click (f.editor->getRootGroup(), "");
    EXPECT_EQ (f.label(), "N");
    // The later groups are disabled only once N has been read back.
    f.show (f.label());
    EXPECT_FALSE (f.editor->getBaseGroup().isEnabled()) << "no chord has nothing more to choose";
    EXPECT_FALSE (f.editor->getBassGroup().isEnabled());
}

TEST (ChordLabelEditor, LabelsReadBackIntoTheButtons)
{
    // Each case shows a raw label in a key and transposition. It then checks the stored label, the
    // lit button in each group (empty meaning none), and whether the groups after Root accept
    // input.
    struct Case
    {
        const char* key;
        int transpose;
        const char* label;
        const char* stored; // after the editor rewrote it
        const char* root;   // button on in each group
        const char* base;
        const char* form;
        const char* extensions;
        const char* bass;
        bool enabled;       // the groups after Root
    };

    // min is stored as m, an alteration moves into parentheses, and C:7sus4 reads back as C:7.
    // Labels without the root-colon form (Am7) or with an unknown root (H:maj) are kept as written
    // with the later groups disabled. n.c. becomes N, and X gains a colon.
    for (auto c : {
             // For the bass, E under C becomes 3, a bass on the root (1 or 15) is dropped, #11 is
             // stored as b5, and in F a C under D is b7. A Db root lights the sharp-named C#
             // button.
             Case { "C", 0, "C:min7b9", "C:m7(b9)", "C", "min", "7", "b9", "", true },
             Case { "C", 0, "C:7sus4", "C:7", "C", "maj", "7", "", "", true },
             Case { "C", 0, "C:m7b5", "C:m7b5", "C", "min", "7b5", "", "", true },
             Case { "C", 0, "Db:maj9(#11)", "Db:maj9(#11)", "C#", "maj", "maj9", "#11", "", true },
             Case { "C", 0, "C:m7(b9)~riff", "C:m7~riff", "C", "min", "7", "", "", true },
             Case { "C", 0, "Am7", "Am7", "", "maj", "", "", "", false },
             Case { "C", 0, "H:maj", "H:maj", "", "maj", "", "", "", false },
             Case { "C", 0, "n.c.", "N", "", "maj", "", "", "", false },
             Case { "C", 0, "X", "X:", "", "maj", "", "", "", false },
             Case { "C", 0, "%", "%", "%", "maj", "", "", "", false },
             // The bass is stored as a degree above the root, the root spelled for the song's key.
             Case { "C", 0, "C:maj/E", "C:/3", "C", "maj", "", "", "E", true },
             Case { "C", 0, "C:/1", "C:", "C", "maj", "", "", "", true },
             Case { "C", 0, "C:/#11", "C:/b5", "C", "maj", "", "", "F#", true },
             Case { "C", 0, "C:/15", "C:", "C", "maj", "", "", "", true },
             Case { "F", 0, "D:min/C", "D:m/b7", "D", "min", "", "", "C", true },
             Case { "F", 0, "A#:7/b7", "Bb:7/b7", "A#", "maj", "7", "", "G#", true },
             Case { "E", 0, "Gb:min/3", "F#:m/3", "F#", "min", "", "", "A#", true },
             // Shown moved by the display transposition, stored at the song's own pitch.
             Case { "C", 2, "C:min", "C:m", "D", "min", "", "", "", true },
             Case { "C", -3, "Eb:7/5", "Eb:7/5", "C", "maj", "7", "", "G", true },
         })
    {
        // Each case builds a new application and editor, so no key or transposition carries over.
        ChordEditor f (c.key, c.transpose);
        f.show (c.label);
        const auto what = juce::String (c.key) + " T" + juce::String (c.transpose) + " " + c.label;
        EXPECT_EQ (f.label(), juce::String (c.stored)) << what;
        EXPECT_EQ (ChordEditor::selected (f.editor->getRootGroup()), juce::String (c.root)) << what;
        EXPECT_EQ (ChordEditor::selected (f.editor->getBaseGroup()), juce::String (c.base)) << what;
        EXPECT_EQ (ChordEditor::selected (f.editor->getFormGroup()), juce::String (c.form)) << what;
        EXPECT_EQ (ChordEditor::extensionsOn (f.editor->getExtensionsGroup()), juce::String (c.extensions)) << what;
        EXPECT_EQ (ChordEditor::selected (f.editor->getBassGroup()), juce::String (c.bass)) << what;
        EXPECT_EQ (f.editor->getFormGroup().isEnabled(), c.enabled) << what;

        // The stored label must be a fixed point: reading it again changes nothing.
        f.show (f.label());
        EXPECT_EQ (f.label(), juce::String (c.stored)) << what << ": the stored label reads back unchanged";
    }
}

TEST (ChordLabelEditor, ClicksUnderTranspositionStoreTheSongsPitch)
{
    // The display is moved up a tone, so C:m shows with root D. Clicking E stores D. The G# bass
    // is a major third above the shown E, so it is stored as 3 above D.
    ChordEditor f ("C", 2);
    f.show ("C:m");
    ChordEditor::click (f.editor->getRootGroup(), "E");
    EXPECT_EQ (f.label(), "D:m");
    ChordEditor::click (f.editor->getBassGroup(), "G#");
    EXPECT_EQ (f.label(), "D:m/3") << "E minor over G#, stored a tone lower";

    // With the display transposed, stored labels keep the spelling of the song's own key.
    ChordEditor g ("F", 2);
    // Bb shows as C. The D clicked for the bass is C at the song's pitch, a tone above Bb, hence
    // /2.
    g.show ("Bb:");
    ChordEditor::click (g.editor->getBassGroup(), "D");
    EXPECT_EQ (g.label(), "Bb:/2") << "spelled in F, not in the G shown";
}

TEST (ChordLabelEditor, ButtonsAreSpelledForTheKeyAndTheChord)
{
    // roots and basses list the button texts in order, starting with none.
    struct Case { const char* key; const char* label; const char* roots; const char* basses; };
    for (auto c : {
             // Roots follow the key: flats for Eb and C, sharps for A. Basses follow the chord: D
             // and G minor take flats in A, while E and B take sharps. With key "-", C#:dim gets
             // flat roots and sharp basses.
             Case { "Eb", "Eb:", "none C Db D Eb E F Gb G Ab A Bb B %", "none C Db D Eb E F Gb G Ab A Bb B" },
             Case { "A", "D:min", "none C C# D D# E F F# G G# A A# B %", "none C Db D Eb E F Gb G Ab A Bb B" },
             Case { "A", "G:min", "none C C# D D# E F F# G G# A A# B %", "none C Db D Eb E F Gb G Ab A Bb B" },
             Case { "Eb", "E:", "none C Db D Eb E F Gb G Ab A Bb B %", "none C C# D D# E F F# G G# A A# B" },
             Case { "C", "B:", "none C Db D Eb E F Gb G Ab A Bb B %", "none C C# D D# E F F# G G# A A# B" },
             Case { "C", "F#:", "none C Db D Eb E F Gb G Ab A Bb B %", "none C Db D Eb E F Gb G Ab A Bb B" },
             Case { "-", "C#:dim", "none C Db D Eb E F Gb G Ab A Bb B %", "none C C# D D# E F F# G G# A A# B" },
         })
    {
        ChordEditor f (c.key);
        f.show (c.label);
        EXPECT_EQ (ChordEditor::texts (f.editor->getRootGroup()), juce::String (c.roots)) << c.key << " " << c.label;
        EXPECT_EQ (ChordEditor::texts (f.editor->getBassGroup()), juce::String (c.basses)) << c.key << " " << c.label;
        // Index 0 is none, so index 1 is the first note.
        EXPECT_EQ (f.editor->getBassGroup().getButton (1).getComponentID(), "C") << "IDs stay the sharp names";
    }
}

TEST (ChordLabelEditor, QualityHelpers)
{
    // moved is the quality after its alteration has been taken out. base and form come from
    // splitting that moved quality.
    struct Case { const char* quality; const char* moved; const char* extension; const char* base; const char* form; };
    // The expected strings show each alteration leaving a lower degree in its place: b9 leaves 7
    // (min7b9 becomes min77), #11 leaves 9 and b13 leaves 11. Qualities with no alteration pass
    // through unchanged.
    for (auto c : { Case { "min7b9", "min77", "b9", "min", "7" }, Case { "7b9", "77", "b9", "maj", "7" },
                    Case { "maj7#11", "maj79", "#11", "maj", "maj7" }, Case { "m11b13", "m1111", "b13", "min", "11" },
                    Case { "dim7", "dim7", "", "dim", "7" }, Case { "sus4", "sus4", "", "sus4", "" },
                    Case { "hdim", "hdim", "", "dim", "" }, Case { "weird", "weird", "", "", "" },
                    Case { "69", "69", "", "maj", "69" }, Case { "aug7", "aug7", "", "aug", "7" } })
    {
        // The base-and-form split reads the moved quality. hdim gives base dim, 69 gives maj with
        // form 69, and the unknown "weird" gives an empty base and form.
        std::string quality = c.quality, base, form;
        std::vector<std::string> extensions;
        ChordLabelEditor::splitQualityAlteration (quality, extensions);
        EXPECT_EQ (quality, c.moved) << c.quality;
        EXPECT_EQ (extensions.empty() ? std::string() : extensions.front(), c.extension) << c.quality;
        EXPECT_LE (extensions.size(), 1u) << c.quality << ": at most one alteration moves";
        ChordLabelEditor::splitQualityBaseAndForm (quality, base, form);
        EXPECT_EQ (base, std::string (c.base)) << c.quality;
        EXPECT_EQ (form, std::string (c.form)) << c.quality;
    }
}

TEST (ChordLabelEditor, ChordEditorSnapshot)
{
    // Theme files go to a fresh folder. The look and feel becomes the default before the editor is
    // built and is cleared only after the inner scope has destroyed the editor.
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("ChordEditorSnapshot").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        ChordEditor f ("Eb");
        f.show ("Ab:min7(b9)/b3");
        f.editor->addToDesktop (0);
        f.editor->setVisible (true);
        // The messages are pumped briefly so the window paints before the snapshot.
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (*f.editor, "ChordLabelEditor_Ab_m7b9_over_Cb").existsAsFile());
        f.editor->removeFromDesktop();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
