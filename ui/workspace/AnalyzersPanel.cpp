/*
 * Builds the panel's controls in the constructor and binds most buttons to application commands,
 * so clicking runs the command through the command manager while buttonClicked can act on the same
 * click first. The two section level fields are kept in step with the sections model in both
 * directions. Model changes arrive through sectionHierarchyChanged and through property changes on
 * the watched sections tree, and are shown without notification. User edits go through levelEdited
 * into the model and may invoke a command that shows the chosen lane. Developer controls exist
 * only when "DevMode" was non-zero at construction, and they write directly into the application's
 * algorithm choices and the chords model.
 */
#include "ui/workspace/AnalyzersPanel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/LayoutComponentsInRow.h"

namespace
{
namespace Commands
{
// sectionTrack and subSectionTrack are not bound to buttons; levelEdited invokes them to show a
// section lane.
constexpr juce::CommandID analyzeSections = 0x301000, analyzeBeats = 0x301001, analyzeChords = 0x301002,
                          analyzeKey = 0x301003, rerunAll = 0x301004, halveBpm = 0x301020, doubleBpm = 0x301021,
                          shiftLeft = 0x301022, shiftRight = 0x301023, tidyMarkers = 0x301300,
                          deleteSections = 0x301301, tidyChords = 0x301400, deleteChords = 0x301401,
                          simplifyChords = 0x301406, sectionTrack = 0x200008, subSectionTrack = 0x200012;
}

// Height of the viewport and of the single row that resized lays the groups out in.
constexpr int rowHeight = 220;

// Null when there is no application object, so every caller checks the result before binding or
// invoking.
juce::ApplicationCommandManager* commandManager()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? &app->m_commandManager : nullptr;
}

// An invalid tree when the application or its settings are missing; reads then fall back to the
// defaults passed to getProperty.
juce::ValueTree appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_appSettings : juce::ValueTree();
}

// The framework's isEnabled already includes every parent.
bool enabledWithParents (const juce::Component& c)
{
    return c.isEnabled();
}
} // namespace

// Ties the level fields to this button's enablement: when its command becomes unavailable, both
// fields are disabled with it. The base call runs first, so the button's own state is settled
// before the fields follow.
void AnalyzersPanel::SectionButton::enablementChanged()
{
    juce::TextButton::enablementChanged();
    const bool on = isEnabled();
    m_panel.mainLevel.setEnabled (on);
    m_panel.subLevel.setEnabled (on);
}

AnalyzersPanel::AnalyzersPanel()
{
    auto* cm = commandManager();
    // Passing true makes the button follow the command's availability as the command manager
    // reports it. Without a command manager the button stays unbound.
    auto bind = [cm] (juce::Button& b, juce::CommandID id)
    {
        if (cm != nullptr)
            b.setCommandToTrigger (cm, id, true);
    };

    // false means the viewport does not own content; the destructor detaches it before the members
    // are destroyed.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, true);
    addAndMakeVisible (viewport);

    content.addAndMakeVisible (rerunButton);
    bind (rerunButton, Commands::rerunAll);

    content.addAndMakeVisible (chordsGroup);
    for (auto* b : { &analyzeChords, &simplifyChords, &tidyChords, &deleteChords })
        chordsGroup.addAndMakeVisible (b);
    analyzeChords.setBounds (8, 40, 209, 24);
    simplifyChords.setBounds (8, 80, 209, 24);
    tidyChords.setBounds (8, 110, 100, 24);
    deleteChords.setBounds (116, 110, 100, 24);
    bind (analyzeChords, Commands::analyzeChords);
    bind (simplifyChords, Commands::simplifyChords);
    bind (tidyChords, Commands::tidyChords);
    bind (deleteChords, Commands::deleteChords);
    autoTidy.setWantsKeyboardFocus (false);
    autoTidy.setTooltip ("Automatically tidy up chord times after they are computed");
    // Auto-tidy is on when the setting has never been stored.
    autoTidy.setToggleState ((bool) appSettingsTree().getProperty (IDs::AutoTidyChords, true), juce::dontSendNotification);
    // Developer mode is read only here. When it is on, autoTidy moves down to y 232, just below
    // the chord developer toggle that ends at 208 + 24.
    const bool developerMode = (int) appSettingsTree().getProperty ("DevMode", 0) != 0;
    autoTidy.setBounds (15, developerMode ? 232 : 150, 165, 20);
    autoTidy.addListener (this);
    chordsGroup.addAndMakeVisible (autoTidy);

    content.addAndMakeVisible (sectionsGroup);
    analyzeSections.setWantsKeyboardFocus (false);
    for (juce::Component* c : { (juce::Component*) &analyzeSections, (juce::Component*) &tidyMarkers,
                                (juce::Component*) &deleteSections, (juce::Component*) &mainLevelCaption,
                                (juce::Component*) &mainLevel, (juce::Component*) &subLevelCaption, (juce::Component*) &subLevel })
        sectionsGroup.addAndMakeVisible (c);
    analyzeSections.setBounds (15, 40, 195, 24);
    tidyMarkers.setBounds (15, 80, 90, 24);
    // Placed 15 px to the right of tidyMarkers: 15 + 90 + 15 gives x 120.
    deleteSections.setBounds (tidyMarkers.getRight() + 15, 80, 90, 24);
    mainLevelCaption.setBounds (25, 120, 100, 24);
    mainLevel.setBounds (115, 121, 80, 22);
    subLevelCaption.setBounds (25, 150, 100, 24);
    subLevel.setBounds (115, 151, 80, 22);
    mainLevel.setTooltip ("Determines the main structural level to show");
    subLevel.setTooltip ("Determines the main structural level to show");
    bind (analyzeSections, Commands::analyzeSections);
    bind (tidyMarkers, Commands::tidyMarkers);
    bind (deleteSections, Commands::deleteSections);
    // These listeners are added on top of the command binding so that buttonClicked also sees the
    // click.
    analyzeSections.addListener (this);
    // Only user edits reach levelEdited; showLevel sets values without notification, so
    // model-driven updates do not write back into the model.
    mainLevel.onValueChange = [this] { levelEdited (true); };
    subLevel.onValueChange = [this] { levelEdited (false); };

    content.addAndMakeVisible (beatsGroup);
    for (auto* b : { &analyzeBeats, &shiftLeft, &shiftRight, &halveBpm, &doubleBpm })
        beatsGroup.addAndMakeVisible (b);
    analyzeBeats.setBounds (15, 40, 195, 24);
    shiftLeft.setBounds (0, 80, 100, 24);
    shiftRight.setBounds (112, 80, 100, 24);
    halveBpm.setBounds (0, 110, 100, 24);
    doubleBpm.setBounds (112, 110, 100, 24);
    bind (analyzeBeats, Commands::analyzeBeats);
    analyzeBeats.addListener (this);
    bind (shiftLeft, Commands::shiftLeft);
    bind (shiftRight, Commands::shiftRight);
    bind (halveBpm, Commands::halveBpm);
    bind (doubleBpm, Commands::doubleBpm);

    content.addAndMakeVisible (keyGroup);
    keyGroup.addAndMakeVisible (analyzeKey);
    analyzeKey.setBounds (15, 40, 155, 24);
    bind (analyzeKey, Commands::analyzeKey);
    analyzeKey.addListener (this);

    if (developerMode)
        addDeveloperControls();

    // The model is looked up by name and may be missing; in that case the fields get the minimal
    // range and nothing is ever written to a model.
    if (auto* app = TheApp::getApp())
        m_sections = app->m_models.Get<SectionsDataModel> ("Sections");

    if (m_sections != nullptr)
    {
        m_sections->addListener (this);
        watchSectionsTree();
        // One level per child of the hierarchy tree.
        setLevelRange (m_sections->m_hierarchy.getNumChildren());
        // Asynchronous, so that a level other than the field's first 0 reaches the model through the edit path.
        mainLevel.setValue (m_sections->m_mainIndex.get(), juce::sendNotificationAsync);
        subLevel.setValue (m_sections->m_subIndex.get(), juce::sendNotificationAsync);
    }
    else
    {
        // With no model the range becomes 0 to 1, because setLevelRange treats fewer than 2 levels
        // as 2.
        setLevelRange (0);
    }

    setSize (800, 400);
}

AnalyzersPanel::~AnalyzersPanel()
{
    // Detaches the content and removes both listeners before the members go, so no callback
    // reaches a panel that is being destroyed.
    viewport.setViewedComponent (nullptr, false);
    m_watchedSections.removeListener (this);
    if (m_sections != nullptr)
        m_sections->removeListener (this);
}

void AnalyzersPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (0x2340000));
}

void AnalyzersPanel::resized()
{
    // Width in unscaled units: at a scale of 2, a panel 800 px wide gives 400.
    const int width = juce::roundToInt ((float) getWidth() / scale);
    viewport.setBounds (0, 0, width, rowHeight);

    std::vector<juce::Component*> items { &rerunButton, &beatsGroup, &sectionsGroup, &chordsGroup, &keyGroup };
    // The groups sit in one row with widths 110, 225, 225, 225 and 185 and a gap of 25. After the
    // layout, the re-run button's height is forced to 50.
    layoutComponentsInRow (width, rowHeight, items, { 110, 225, 225, 225, 185 }, 25, scale);
    rerunButton.setSize (rerunButton.getWidth(), 50);

    int right = 0;
    for (auto* c : items)
        if (c->isVisible())
            right = juce::jmax (right, c->getRight());
    // Content width is the rightmost visible item's right edge plus 2, and 2 when nothing is
    // visible, so horizontal scrolling covers exactly the laid-out groups.
    content.setSize (right + 2 > 2 ? right + 2 : 2, getHeight());
}

void AnalyzersPanel::addDeveloperControls()
{
    // Without an application the developer controls are never made and developer stays null, which
    // every developer branch checks.
    auto* app = TheApp::getApp();
    if (app == nullptr)
        return;

    developer = std::make_unique<DeveloperControls>();
    auto& d = *developer;
    m_chords = app->m_models.Get<ChordsDataModel> ("Chords");
    auto& chords = *m_chords;

    const auto makeToggle = [this] (juce::ToggleButton& toggle, juce::Component& parent, juce::Rectangle<int> bounds, bool state)
    {
        toggle.setWantsKeyboardFocus (false);
        toggle.setToggleState (state, juce::dontSendNotification);
        toggle.setBounds (bounds);
        toggle.addListener (this);
        parent.addAndMakeVisible (toggle);
    };
    const auto makeChoice = [this] (juce::ComboBox& box, juce::Label& caption, juce::Component& parent, juce::Rectangle<int> bounds,
                                    const juce::StringArray& items, int choice)
    {
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centredLeft);
        box.setTextWhenNoChoicesAvailable ("(no choices)");
        box.addItemList (items, 1);
        // ComboBox IDs start at 1, since 0 means no selection, so each choice index is stored with
        // +1; buttonClicked takes the 1 off again.
        box.setSelectedId (choice + 1, juce::dontSendNotification);
        box.setBounds (bounds);
        parent.addAndMakeVisible (box);
        // The caption is attached to the left of its box.
        parent.addAndMakeVisible (attachCaptionLabel (caption, &box, true));
    };

    makeChoice (d.sectionAlgorithm, d.sectionAlgorithmCaption, sectionsGroup, { 80, 180, 155, 24 },
                { "Fusion", "Reindex", "Quavero orig" }, app->sectionAlgorithm);
    makeToggle (d.sectionsNewTrack, sectionsGroup, { 20, 210, 150, 24 }, m_sections != nullptr && m_sections->analyzeIntoNewTrack);

    makeToggle (d.analyzeBass, chordsGroup, { 20, 100, 150, 24 }, chords.GetAnalyzeBassRoot());
    d.analyzeBass.setVisible (false);
    for (size_t i = 0; i < d.knobs.size(); ++i)
    {
        auto& knob = d.knobs[i];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0, 0.01);
        knob.setPopupDisplayEnabled (true, true, nullptr, 2000);
        // A double-click returns the knob to 1.0. The knob starts at 0 without notification, so
        // the model's tuning values are untouched until a knob is moved.
        knob.setDoubleClickReturnValue (true, 1.0);
        knob.setValue (0.0, juce::dontSendNotification);
        knob.addListener (this);
        // Values 1 to 5 in a row, value 6 above them.
        knob.setBounds (i < 5 ? juce::Rectangle<int> (10 + 40 * (int) i, 154, 40, 40) : juce::Rectangle<int> (20, 124, 150, 40));
        chordsGroup.addAndMakeVisible (knob);
    }
    makeToggle (d.beatSync, chordsGroup, { 20, 184, 150, 24 }, chords.GetBeatSync());
    makeToggle (d.chordsNewTrack, chordsGroup, { 20, 208, 150, 24 }, chords.GetAnalyzeIntoNewTrack());

    makeChoice (d.keyAlgorithm, d.keyAlgorithmCaption, keyGroup, { 80, 82, 155, 24 }, { "Quavero", "Algo 2" }, app->keyAlgorithm);
}

void AnalyzersPanel::buttonClicked (juce::Button* button)
{
    auto* app = TheApp::getApp();

    if (button == &autoTidy)
    {
        appSettingsTree().setProperty (IDs::AutoTidyChords, autoTidy.getToggleState(), nullptr);
    }
    else if (button == &analyzeBeats)
    {
        // A beats analysis started from this button writes into the existing track rather than a
        // new one.
        if (app != nullptr)
            app->m_beatsModel.analyzeIntoNewTrack = false;
    }
    else if (developer != nullptr && app != nullptr)
    {
        // The command runs after the listeners, so the choice is in place when the analysis reads it.
        auto& d = *developer;
        auto& chords = *m_chords;
        if (button == &analyzeSections)
            app->sectionAlgorithm = d.sectionAlgorithm.getSelectedId() - 1;
        else if (button == &analyzeKey)
            app->keyAlgorithm = d.keyAlgorithm.getSelectedId() - 1;
        else if (button == &d.sectionsNewTrack && m_sections != nullptr)
            m_sections->analyzeIntoNewTrack = d.sectionsNewTrack.getToggleState();
        else if (button == &d.chordsNewTrack)
            chords.SetAnalyzeIntoNewTrack (d.chordsNewTrack.getToggleState());
        else if (button == &d.analyzeBass)
            chords.SetAnalyzeBassRoot (d.analyzeBass.getToggleState());
        else if (button == &d.beatSync)
            chords.SetBeatSync (d.beatSync.getToggleState());
    }
}

void AnalyzersPanel::sliderValueChanged (juce::Slider* slider)
{
    if (developer == nullptr)
        return;

    for (size_t i = 0; i < developer->knobs.size(); ++i)
        if (slider == &developer->knobs[i])
            m_chords->chordTuningValues[i] = slider->getValue();
}

void AnalyzersPanel::setLevelRange (int levels)
{
    // Top level is max(levels, 2) - 1. With 0 or 1 levels the range is 0 to 1; with 4 levels it is
    // 0 to 3.
    const double top = (double) juce::jmax (levels, 2) - 1.0;
    mainLevel.setRange (0.0, top, 1.0);
    subLevel.setRange (0.0, top, 1.0);
}

void AnalyzersPanel::sectionHierarchyChanged (juce::ValueTree& hierarchy, juce::UndoManager*)
{
    // A new hierarchy can change how many levels exist, so the range is reset before the fields
    // are refreshed from the model.
    setLevelRange (hierarchy.getNumChildren());
    // A newly bound song brings a tree of its own: follow its level indexes from now on.
    watchSectionsTree();
    mainLevelChanged();
    subLevelChanged();
}

void AnalyzersPanel::watchSectionsTree()
{
    // Returns early when the tree is already watched, so repeated calls never add this listener
    // twice.
    if (m_sections == nullptr || m_watchedSections == m_sections->m_sectionsTree)
        return;
    m_watchedSections.removeListener (this);
    m_watchedSections = m_sections->m_sectionsTree;
    m_watchedSections.addListener (this);
}

void AnalyzersPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the main and sub index properties on the watched sections tree refresh a field; every
    // other change is ignored.
    if (tree != m_watchedSections)
        return;
    if (property == IDs::MainIndex)
        mainLevelChanged();
    else if (property == IDs::SubIndex)
        subLevelChanged();
}

static void showLevel (juce::Slider& field, int index)
{
    // The value is set silently, so levelEdited does not run. Enablement changes only while the
    // field is enabled together with its parents, so a field disabled through SectionButton is not
    // re-enabled here. An index of -1 is clamped to the range minimum 0 and disables the field.
    field.setValue (index, juce::dontSendNotification);
    if (enabledWithParents (field))
        field.setEnabled (index >= 0);
}

void AnalyzersPanel::mainLevelChanged()
{
    if (m_sections != nullptr)
        showLevel (mainLevel, m_sections->m_mainIndex.get());
}

void AnalyzersPanel::subLevelChanged()
{
    if (m_sections != nullptr)
        showLevel (subLevel, m_sections->m_subIndex.get());
}

void AnalyzersPanel::levelEdited (bool main)
{
    // Edits are dropped while the analyse-sections button is disabled. The level is then written
    // with no undo manager, so the change cannot be undone.
    if (m_sections == nullptr || ! enabledWithParents (analyzeSections))
        return;

    auto& field = main ? mainLevel : subLevel;
    const int level = (int) field.getValue();
    if (main)
        m_sections->SetMainIndex (level, nullptr);
    else
        m_sections->SetSubIndex (level, nullptr);

    // Show the lane whose level was chosen, when it is hidden.
    if (auto* cm = commandManager())
    {
        const auto id = main ? Commands::sectionTrack : Commands::subSectionTrack;
        juce::ApplicationCommandInfo info (id);
        // getTargetForCommand fills info, including the tick flag. The command is invoked only
        // when a target exists and the lane is not yet ticked; the true argument runs it
        // asynchronously.
        if (cm->getTargetForCommand (id, info) != nullptr && (info.flags & juce::ApplicationCommandInfo::isTicked) == 0)
            cm->invokeDirectly (id, true);
    }
}
