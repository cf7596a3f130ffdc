/*
 * Implements the modal scheme editor: ShowModalState builds it, keeps a copy of the scheme's tree,
 * wraps it in an OK/close panel and launches a self-deleting dialog whose modal callback calls
 * dialogClosed and stores the window state. While open, the editor listens to the scheme and its
 * tree, so any edit rebuilds the list; dialogClosed either passes a confirmed result on or puts
 * the copy back with listening paused. The drop-down menu is rebuilt at each opening, and its
 * asynchronous result is handled by a static function through a safe pointer, since the editor may
 * be gone by then. File work goes through the replaceable chooser and the prompt service, and the
 * remembered import and export folders live in the application or, without one, in the editor.
 */
#include "ui/settings/MarkerLabelSetEditor.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"
#include "ui/tracks/MarkerTrack.h"
#include "ui/workspace/WaveformWorkArea.h"

namespace
{
// Keys in the window-position tree: the dialog's saved window state and the toggle's last state.
const juce::Identifier windowStateKey { "LabelSetEditor" };
const juce::Identifier applyColoursKey { "LabelSetEditor.ApplyColors" };

/** The settings' "WindowPos" tree; invalid when the application runs without settings. */
juce::ValueTree windowPositions()
{
    auto* app = TheApp::getApp();
    // An invalid tree makes every later read return its default and every write get skipped by the
    // isValid checks.
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_windowPos : juce::ValueTree();
}

juce::File labelSetsDirectory()
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr || app->m_settings->m_propertiesFile == nullptr)
        return {};
    return getMarkerLabelSetsDir (app->m_settings->m_propertiesFile->getFile());
}

PromptService* applicationPrompts()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_alerts : nullptr;
}

juce::File folderOrNone (const juce::String& path)
{
    // Only an absolute path becomes a start folder; anything else yields an empty File.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File platformChooser (const juce::String& title, const juce::File& start, bool forSaving)
{
    // The default chooser, filtered to ".mset" files.
    juce::FileChooser chooser (title, start, "*.mset");

    // When saving, the overwrite question comes after ".mset" is added, so it names the file written.
    if (forSaving ? chooser.browseForFileToSave (false) : chooser.browseForFileToOpen())
        return chooser.getResult();
    return {};
}

// Comparator for juce::Array::sort: full paths compared ignoring case, so letter case does not
// change the quick-import order.
struct FullPathIgnoringCase
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
    }
};
} // namespace

// Members are built in declaration order, so m_rowModel sees m_labelSet after it was moved in and
// m_listHost gets a built m_rowModel; these must stay declared in that order.
MarkerLabelSetEditor::MarkerLabelSetEditor (std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane)
    : m_labelSetsDir (labelSetsDirectory()),
      m_prompts (applicationPrompts()),
      m_chooseFile (platformChooser),
      m_lane (lane),
      m_labelSet (std::move (labelSet)),
      m_menuButton (createDropDownArrowButton()),
      m_rowModel (this, m_labelSet),
      m_listHost (m_rowModel)
{
    setName ("MarkerLabelSetEditor");

    auto& list = getListBox();
    list.setRowHeight (28);
    // Rebuilds the rows after the height change, before the list is shown.
    list.updateContent();
    list.setColour (juce::ListBox::backgroundColourId, findColour (AppLookAndFeel::surface2ColourId));
    addAndMakeVisible (m_listHost);

    addAndMakeVisible (*m_menuButton);
    m_menuButton->onClick = [this] { showMenu(); };

    addAndMakeVisible (m_applyToggle);
    // With nothing stored, or no settings, getProperty returns the default, so the toggle starts
    // on.
    const auto applyColours = windowPositions().getProperty (applyColoursKey, true);
    m_applyToggle.setToggleState ((bool) applyColours, juce::dontSendNotification);

    // Listening starts only once every widget exists, as each tree change calls resized and
    // repaint.
    startListening();
    setSize (300, 400);
}

MarkerLabelSetEditor::~MarkerLabelSetEditor()
{
    // Removing itself first keeps the notification below from calling back into this editor while
    // it is being destroyed.
    stopListening();
    m_labelSet->NotifyListeners();

    // Remembers the toggle for the next opening; skipped without settings.
    if (auto positions = windowPositions(); positions.isValid())
        positions.setProperty (applyColoursKey, m_applyToggle.getToggleState(), nullptr);
}

void MarkerLabelSetEditor::startListening()
{
    m_labelSet->addListener (this);
    m_labelSet->GetTree().addListener (this);
}

void MarkerLabelSetEditor::stopListening()
{
    m_labelSet->removeListener (this);
    m_labelSet->GetTree().removeListener (this);
}

//==============================================================================
juce::DialogWindow* MarkerLabelSetEditor::ShowModalState (const juce::String& title, std::shared_ptr<MarkerLabelSet> labelSet,
                                                          MarkerTrack* lane, juce::Component* centreAround,
                                                          const juce::String& toggleText, CloseHandler closeHandler,
                                                          const juce::String& quickImportFolder)
{
    // No scheme means no dialog, and the caller gets null.
    if (labelSet == nullptr)
        return nullptr;

    auto editor = std::make_unique<MarkerLabelSetEditor> (labelSet, lane);
    editor->m_quickImportFolder = quickImportFolder;
    if (toggleText.isNotEmpty())
        editor->m_applyToggle.setButtonText (toggleText);
    editor->m_closeHandler = std::move (closeHandler);
    // This copy is what a cancel (result 0) puts back in dialogClosed.
    editor->m_rowModel.m_savedCopy = labelSet->GetTree().createCopy();

    // The modal callback holds safe pointers, so it skips the editor or the window when either has
    // already been deleted.
    const juce::Component::SafePointer<MarkerLabelSetEditor> safeEditor (editor.get());
    auto panel = std::make_unique<DialogPanelWithOkClose> (editor.release(), 10, juce::Colours::black, true);

    auto* app = TheApp::getApp();
    auto* mainWindow = app != nullptr ? app->getMainWindow() : nullptr;
    // Without a main window the default look and feel supplies the background colour.
    const auto& windowLookAndFeel = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = windowLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (panel.release());
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    auto* window = options.create();

    // Restores the last saved position and size when one exists.
    if (const auto state = windowPositions()[windowStateKey].toString(); state.isNotEmpty())
        window->restoreWindowStateFromString (state);
    window->setResizeLimits (200, 300, 600, 1000);

    const juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    // Returns at once; on dismissal the callback gets the button result, runs dialogClosed and
    // then saves the window state, and the final true lets the window delete itself.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeEditor, safeWindow] (int result)
    {
        if (safeEditor != nullptr)
            safeEditor->dialogClosed (result);

        if (auto positions = windowPositions(); positions.isValid() && safeWindow != nullptr)
            positions.setProperty (windowStateKey, safeWindow->getWindowStateAsString(), nullptr);
    }), true);

    return window;
}

void MarkerLabelSetEditor::dialogClosed (int result)
{
    // Any non-zero result confirms, e.g. 1 from OK.
    if (result != 0)
    {
        // A close handler takes over entirely: it gets the toggle and decides itself, and the lane
        // is not recoloured here.
        if (m_closeHandler)
            m_closeHandler (result, m_applyToggle.getToggleState(), m_labelSet.get());
        else if (m_applyToggle.getToggleState() && m_lane != nullptr)
            m_labelSet->ApplySchemeToTrack (m_lane);
        return;
    }

    // Without a saved copy a cancel keeps the edits.
    if (! m_rowModel.m_savedCopy.isValid())
        return;

    // Listening is paused so the bulk restore does not rebuild the list for each property and
    // child it copies.
    stopListening();
    m_labelSet->GetTree().copyPropertiesAndChildrenFrom (m_rowModel.m_savedCopy, nullptr);
    startListening();
}

//==============================================================================
void MarkerLabelSetEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));

    // W and H are the inner area inside an 8-pixel margin, clamped at zero; the header is 26 px
    // high, or H when smaller.
    const int W = juce::jmax (0, getWidth() - 16);
    const int H = juce::jmax (0, getHeight() - 16);
    const int header = juce::jmin (H, 26);

    // The button's look and feel decides the header's colours.
    const auto strip = m_menuButton->findColour (AppLookAndFeel::surface2ColourId)
                           .overlaidWith (m_menuButton->findColour (AppLookAndFeel::controlPrimaryColourId).withAlpha ((juce::uint8) 20));
    g.setColour (strip);
    g.fillRect (8, 8, W, header);

    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.setColour (findColour (juce::GroupComponent::textColourId));
    // Column titles sit over the two halves; e.g. at width 316, W is 300 and "Color" starts at x
    // 162, 142 px wide.
    g.drawText ("Text", 12, 8, juce::jmax (0, W / 2 - 8), header, juce::Justification::centredLeft, true);
    g.drawText ("Color", W / 2 + 12, 8, juce::jmax (0, W - W / 2 - 8), header, juce::Justification::centredLeft, true);
}

void MarkerLabelSetEditor::resized()
{
    // Splits the inner height into header (up to 26), gap (up to 2), list and a bottom strip (up
    // to 32) for the toggle, each part taking only what is left; e.g. at 400 high, H is 384, rest2
    // 326, the list sits at y 36 with 324 px, and the toggle at y 367 with 23 px.
    const int W = juce::jmax (0, getWidth() - 16);
    const int H = juce::jmax (0, getHeight() - 16);
    const int header = juce::jmin (H, 26);
    const int rest = H - header;
    const int bottom = juce::jmin (rest, 32);
    const int rest2 = rest - bottom;
    const int gap = juce::jmin (rest2, 2);

    // A 24-pixel square at the header's right end, ending 2 px short of the inner area's right
    // edge.
    m_menuButton->setBounds (W - 18, 9, 24, 24);
    m_applyToggle.setBounds (8, H - bottom + 15, W, juce::jmax (0, bottom - 9));
    m_listHost.setBounds (8, header + gap + 8, W, rest2 - gap);
}

//==============================================================================
void MarkerLabelSetEditor::labelSetCommitted (juce::ValueTree&)
{
    // The scheme was replaced or recoloured as a whole: row numbers and undo steps no longer hold.
    m_rowModel.m_rows = m_labelSet->GetTree();
    m_rowModel.m_undoManager.clearUndoHistory();
    refreshList();
}

void MarkerLabelSetEditor::contentChanged()
{
    // Rows may have been added or removed, so the list is rebuilt and the layout reapplied.
    getListBox().updateContent();
    resized();
    repaint();
}

void MarkerLabelSetEditor::refreshList()
{
    auto& list = getListBox();
    // Selection is dropped because old row numbers may now point at other labels.
    list.deselectAllRows();
    list.updateContent();
    list.repaint();
    repaint();
}

//==============================================================================
juce::File MarkerLabelSetEditor::getQuickImportDirectory() const
{
    // Without a label-set folder there is no quick import.
    if (m_labelSetsDir == juce::File())
        return {};
    return m_quickImportFolder.isEmpty() ? m_labelSetsDir : m_labelSetsDir.getChildFile (m_quickImportFolder);
}

juce::PopupMenu MarkerLabelSetEditor::buildMenu()
{
    const auto span = MarkerSetListboxData::selectionSpan (getListBox().getSelectedRows());

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (menuAddNew, "Add new...");
    menu.addItem (menuDelete, MarkerSetListboxData::deleteItemText (span), m_rowModel.canDelete (span));
    menu.addSeparator();
    menu.addItem (menuRefresh, "Refresh track colors");
    menu.addSeparator();

    // A folder that is gone keeps the list of the last opening.
    if (const auto dir = getQuickImportDirectory(); dir.isDirectory())
    {
        // Rescanned at each opening; each item's id is menuQuickImport plus its index in this
        // sorted array, which handleMenuResult maps back.
        m_quickImportFiles = dir.findChildFiles (juce::File::findFiles, false, "*.mset");
        FullPathIgnoringCase order;
        m_quickImportFiles.sort (order);
    }

    juce::PopupMenu quickImport;
    for (int i = 0; i < m_quickImportFiles.size(); ++i)
        quickImport.addItem (menuQuickImport + i, m_quickImportFiles[i].getFileNameWithoutExtension());
    if (m_quickImportFiles.isEmpty())
        quickImport.addItem (menuQuickImport, "No Label-Color scheme files found", false);
    menu.addSubMenu ("Quick Import", quickImport);

    menu.addItem (menuImport, "Import...");
    menu.addItem (menuImportAll, "Import Label-Color Schemes from ALL tracks...");
    menu.addItem (menuExport, "Export...");
    menu.addItem (menuExportAll, "Export Label-Color Schemes from ALL tracks...");
    menu.addSeparator();
    menu.addItem (menuReset, "Reset DEFAULT Label-Color Schemes for ALL tracks");
    menu.addSeparator();
    menu.addItem (menuGenerate, "Generate colors");
    menu.addItem (menuGenerateFromCover, "Generate colors from Cover Art");
    menu.addItem (menuMoreSaturation, "Increase saturation");
    menu.addItem (menuLessSaturation, "Decrease saturation");
    menu.addItem (menuLighten, "Lighten");
    menu.addItem (menuDarken, "Darken");
    return menu;
}

void MarkerLabelSetEditor::showMenu()
{
    // If the editor is deleted before a choice, the safe pointer yields null and handleMenuResult
    // returns at once.
    const juce::Component::SafePointer<MarkerLabelSetEditor> safe (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (m_menuButton.get()),
                               [safe] (int result) { handleMenuResult (result, safe.getComponent()); });
}

juce::String& MarkerLabelSetEditor::importFolder()
{
    auto* app = TheApp::getApp();
    // Returns a reference, so assigning to it updates the application's remembered folder (0
    // import, 1 export) or, without an application, the editor's fallback.
    return app != nullptr ? app->m_labelSets.m_lastFolders[0] : m_folderFallbacks[0];
}

juce::String& MarkerLabelSetEditor::exportFolder()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_labelSets.m_lastFolders[1] : m_folderFallbacks[1];
}

juce::File MarkerLabelSetEditor::chooseFile (const juce::String& title, const juce::String& start, bool forSaving)
{
    return m_chooseFile ? m_chooseFile (title, folderOrNone (start), forSaving) : juce::File();
}

void MarkerLabelSetEditor::handleMenuResult (int result, MarkerLabelSetEditor* editor)
{
    if (editor == nullptr)
        return;

    auto& e = *editor;
    auto& rows = e.m_rowModel;
    const auto selection = e.getListBox().getSelectedRows();
    const auto fallback = e.m_labelSetsDir.getFullPathName();
    bool refresh = false;

    switch (result)
    {
        case menuAddNew:
            rows.addNewLabel (selection.isEmpty() ? 0 : selection[0]);
            refresh = true;
            break;
        case menuDelete:
            if (rows.canDelete (MarkerSetListboxData::selectionSpan (selection)))
                rows.deleteSelectedRows (selection);
            refresh = true;
            break;
        case menuRefresh:
            if (e.m_lane != nullptr)
                e.m_labelSet->ApplySchemeToTrack (e.m_lane);
            break;
        case menuImport:
        {
            // Start folder: last import folder, else last export folder, else the label-set
            // folder.
            const auto start = e.importFolder().isNotEmpty() ? e.importFolder()
                             : e.exportFolder().isNotEmpty() ? e.exportFolder() : fallback;
            if (const auto file = e.chooseFile ("Import Marker track Label-Color Scheme...", start, false); file != juce::File())
                e.importScheme (file);
            refresh = true;
            break;
        }
        case menuImportAll:
        {
            // Seeds the import folder from the export folder; the seed stays even if the chooser
            // is cancelled.
            if (e.importFolder().isEmpty())
                e.importFolder() = e.exportFolder();
            if (const auto file = e.chooseFile ("Import Marker Track Label-Color Scheme...", e.importFolder(), false); file != juce::File())
                e.importAllSchemes (file);
            // Lanes are recoloured whether or not a file was imported.
            refreshAllTrackColors();
            refresh = true;
            break;
        }
        case menuExport:
        {
            const auto start = e.exportFolder().isNotEmpty() ? e.exportFolder()
                             : e.importFolder().isNotEmpty() ? e.importFolder() : fallback;
            if (const auto file = e.chooseFile ("Export Marker Track Label-Color Scheme", start, true); file != juce::File())
                e.exportTree (e.m_labelSet->GetTree(), file);
            break;
        }
        case menuExportAll:
        {
            if (e.exportFolder().isEmpty())
                e.exportFolder() = e.importFolder();
            // Without an application there is no all-schemes tree, so no chooser opens.
            if (auto* app = TheApp::getApp())
                if (const auto file = e.chooseFile ("Export Marker Track Label-Color Scheme", e.exportFolder(), true); file != juce::File())
                    e.exportTree (app->m_labelSets.getTree(), file);
            break;
        }
        case menuReset:
            e.resetAllSchemes();
            refresh = true;
            break;
        // These edits change the tree directly, so the tree listeners, not refreshList, update the
        // rows.
        case menuGenerate:         rows.generateColors (0); break;
        case menuGenerateFromCover: rows.generateColors (2); break;
        case menuMoreSaturation:   rows.multiplySaturation (1.4f); break;
        case menuLessSaturation:   rows.multiplySaturation (0.7f); break;
        case menuLighten:          rows.subdueColors (0.2f); break;
        case menuDarken:           rows.subdueColors (-0.1f); break;
        default:
            // Maps ids back to the array index, e.g. 1003 picks the fourth file; a dismissed menu
            // gives 0, which fails the range test. The list is refreshed only when ImportFromFile
            // returns true.
            if (const auto i = result - menuQuickImport; result >= menuQuickImport && i < e.m_quickImportFiles.size())
                refresh = e.m_labelSet->ImportFromFile (e.m_quickImportFiles[i]);
            break;
    }

    if (refresh)
        e.refreshList();
}

//==============================================================================
bool MarkerLabelSetEditor::importScheme (const juce::File& file)
{
    // The folder is remembered only after a successful import.
    if (! m_labelSet->ImportFromFile (file))
        return false;

    importFolder() = file.getParentDirectory().getFullPathName();
    return true;
}

bool MarkerLabelSetEditor::importAllSchemes (const juce::File& file)
{
    auto warn = [this] (const juce::String& title, const juce::String& message)
    {
        if (m_prompts != nullptr)
            m_prompts->ask ({ PromptService::Icon::warning, title, message, { "Ok" } });
    };

    // A null result means the file could not be read or parsed as XML.
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
    {
        warn ("Error reading file", "The selected file could not be read:\n" + file.getFullPathName());
        return false;
    }

    auto* app = TheApp::getApp();
    // The root tag must equal the application's all-schemes tree type, ignoring case, and the load
    // must succeed; each failure gets the same warning.
    if (app == nullptr || ! xml->getTagName().equalsIgnoreCase (app->m_labelSets.getTree().getType().toString())
        || ! app->m_labelSets.LoadFromTree (*xml))
    {
        warn ("Invalid data file", "The selected file doesn't contain the Label-Color schemes for ALL tracks.");
        return false;
    }

    importFolder() = file.getParentDirectory().getFullPathName();
    return true;
}

bool MarkerLabelSetEditor::exportTree (const juce::ValueTree& tree, const juce::File& file)
{
    // E.g. "blue" becomes "blue.mset", while "blue.txt" keeps its extension.
    const auto target = file.getFileExtension().isEmpty() ? file.withFileExtension (".mset") : file;

    // An existing file is written only after a confirmed overwrite; with no prompt service nobody
    // can confirm, so the export stops.
    if (target.getFullPathName().isNotEmpty() && target.exists()
        && (m_prompts == nullptr || ! MarkerLabelSet::ConfirmOverwrite (target.getFullPathName(), *m_prompts)))
        return false;

    // An empty File returned counts as a failed write.
    if (MarkerLabelSet::ExportToFile (tree, target) == juce::File())
    {
        if (m_prompts != nullptr)
            m_prompts->ask ({ PromptService::Icon::warning, "Export failed",
                              "The Label-Color scheme could not be written to\n" + target.getFullPathName(), { "Ok" } });
        return false;
    }

    exportFolder() = target.getParentDirectory().getFullPathName();
    return true;
}

bool MarkerLabelSetEditor::resetAllSchemes()
{
    // Without a prompt service the reset cannot be confirmed and is refused.
    if (m_prompts == nullptr
        || ! m_prompts->confirm ("Reset Label-Color Schemes",
                                 "Replace the Label-Color schemes of ALL tracks with the built-in defaults?\n\n"
                                 "Your own schemes are lost, and Cancel in this editor will not undo it.",
                                 "Reset", "Cancel"))
        return false;

    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        app->m_settings->createDefaultMarkerLabelSets();

    // As promised above: Cancel keeps the defaults for this scheme too.
    m_rowModel.m_savedCopy = m_labelSet->GetTree().createCopy();
    refreshAllTrackColors();
    return true;
}

//==============================================================================
void MarkerLabelSetEditor::refreshAllTrackColors()
{
    auto* app = TheApp::getApp();
    // Nothing during shutdown or without an open song.
    if (app == nullptr || app->m_shuttingDown || app->m_songDocument == nullptr)
        return;

    refreshAllTrackColors (WaveformWorkArea::getActive(), &app->m_songDocument->m_undoManager);
}

void MarkerLabelSetEditor::refreshAllTrackColors (WaveformWorkArea* workArea, juce::UndoManager* undoManager)
{
    if (workArea == nullptr || undoManager == nullptr)
        return;

    // Each lane header re-applies its scheme.
    for (auto* header : workArea->getHeaders())
        header->applyLabelSet();

    // The next edit must not be merged into the last recolouring.
    undoManager->beginNewTransaction();
}
