#pragma once

#include "app/PromptService.h"
#include "models/MarkerLabelSet.h"
#include "playlists/ExtListboxDraggable.h"
#include "ui/settings/MarkerSetListboxData.h"

#include <functional>
#include <memory>

class MarkerTrack;
class WaveformWorkArea;

/** The modal dialog in which the user edits one label-colour scheme: its labels (pattern and colour),
    a menu of scheme operations (add, delete, recolour the lane, quick import, import and export of
    ".mset" files, reset to the built-in schemes, colour generation and adjustment) and a toggle that
    decides whether confirming recolours the lane.

    The editor edits the scheme itself, so every change shows at once; Cancel puts back the copy
    taken at opening. Message thread only.
*/
class MarkerLabelSetEditor : public juce::Component,
                             public juce::ValueTree::Listener,
                             public MarkerLabelSet::Listener
{
public:
    /** Told when the dialog is confirmed: the result (1), the toggle and the edited scheme. */
    using CloseHandler = std::function<void (int result, bool applyColours, MarkerLabelSet* labelSet)>;

    /** Asks for a ".mset" file to open or (forSaving) to write; none when cancelled. */
    using FileChooserFunction = std::function<juce::File (const juce::String& title, const juce::File& start, bool forSaving)>;

    /** The lane (may be null) is what "Refresh track colors" recolours. */
    MarkerLabelSetEditor (std::shared_ptr<MarkerLabelSet> labelSet, MarkerTrack* lane);
    ~MarkerLabelSetEditor() override;

    /** Opens the editor in a modal dialog window centred around the component and returns at once with
        the window, which deletes itself when dismissed. An empty toggle text keeps "Refresh track
        colors"; with a close handler the editor recolours nothing itself. */
    static juce::DialogWindow* ShowModalState (const juce::String& title, std::shared_ptr<MarkerLabelSet> labelSet,
                                               MarkerTrack* lane, juce::Component* centreAround,
                                               const juce::String& toggleText, CloseHandler closeHandler,
                                               const juce::String& quickImportFolder = {});

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void showMenu();
    /** The menu as showMenu shows it; lists the quick-import files anew. */
    juce::PopupMenu buildMenu();
    static void handleMenuResult (int result, MarkerLabelSetEditor* editor);

    /** Every lane of the main window's work area re-applies its scheme; nothing without an open song. */
    static void refreshAllTrackColors();
    /** The same for a given work area and the song's undo manager (nothing when either is null). */
    static void refreshAllTrackColors (WaveformWorkArea* workArea, juce::UndoManager* undoManager);

    /** The steps of closing the dialog: 0 puts the saved copy back; otherwise the close handler, or
        (toggle on) the lane's recolouring. */
    void dialogClosed (int result);

    //==============================================================================
    // The file work of the menu items, after their choosers.

    /** Imports one scheme; remembers the folder when the scheme was replaced. */
    bool importScheme (const juce::File& file);
    /** Imports the schemes of all lanes; a file that is not such a set is reported. */
    bool importAllSchemes (const juce::File& file);
    /** Writes the tree (one scheme or all) to the file, ".mset" added when it has no extension; asks
        before overwriting and reports a failed write. Remembers the folder on success. */
    bool exportTree (const juce::ValueTree& tree, const juce::File& file);
    /** Asks first, then puts back the built-in schemes of all lanes. */
    bool resetAllSchemes();

    //==============================================================================
    ExtListbox& getListBox() noexcept { return m_listHost.getListBox(); }
    MarkerSetListboxData& getRowModel() noexcept { return m_rowModel; }
    juce::ToggleButton& getApplyToggle() noexcept { return m_applyToggle; }
    juce::Button& getMenuButton() noexcept { return *m_menuButton; }
    MarkerLabelSet& getLabelSet() noexcept { return *m_labelSet; }
    const juce::Array<juce::File>& getQuickImportFiles() const noexcept { return m_quickImportFiles; }

    /** The folder of the quick-import files: the label-set folder, or its child of the editor's name. */
    juce::File getQuickImportDirectory() const;

    juce::String m_quickImportFolder;
    juce::File m_labelSetsDir;     // where schemes are kept; from the settings
    PromptService* m_prompts;      // the editor's own questions and warnings; may be null
    FileChooserFunction m_chooseFile;
    CloseHandler m_closeHandler;

    static constexpr int menuAddNew = 1, menuDelete = 2, menuImport = 3, menuExport = 4, menuGenerate = 5,
                         menuGenerateFromCover = 6, menuMoreSaturation = 7, menuLessSaturation = 8, menuLighten = 9,
                         menuDarken = 10, menuRefresh = 11, menuImportAll = 15, menuExportAll = 16, menuReset = 17,
                         menuQuickImport = 1000;

private:
    void labelSetCommitted (juce::ValueTree& labelSetTree) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { contentChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { contentChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { contentChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { contentChanged(); }
    void valueTreeParentChanged (juce::ValueTree&) override { contentChanged(); }

    void contentChanged();
    void refreshList();
    void startListening();
    void stopListening();
    juce::String& importFolder();
    juce::String& exportFolder();
    juce::File chooseFile (const juce::String& title, const juce::String& start, bool forSaving);

    MarkerTrack* m_lane;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    std::unique_ptr<juce::Button> m_menuButton;
    MarkerSetListboxData m_rowModel;
    ExtListboxDraggable m_listHost;
    juce::ToggleButton m_applyToggle { "Refresh track colors" };
    juce::Array<juce::File> m_quickImportFiles;
    juce::String m_folderFallbacks[2]; // used when there is no application to remember folders

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelSetEditor)
};
