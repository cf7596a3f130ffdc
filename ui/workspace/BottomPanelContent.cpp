/*
 * Builds the tabbed area with three pages (practice tools, stems mixer, analyzers) and keeps the
 * active tab in the application's UI state: it is read back on construction and written out on
 * destruction. Every resize and tab switch places the piano toggle again, and tab switches are
 * then passed on to the onTabChanged hook.
 */
#include "ui/workspace/BottomPanelContent.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "stems/AudioStemController.h"

namespace
{
// Key of the active tab index in the UI state tree.
const juce::Identifier activeTabKey { "BP.ActiveTab" };

} // namespace

BottomPanelContent::BottomPanelContent (DspDataModel& dsp)
    : tools (dsp, TheApp::model<MetronomeDataModel> ("Metronome"), TheApp::model<TransportModel> ("Transport"),
             TheApp::model<PhraseTrainerDataModel> ("PhraseTrainer"), TheApp::model<KeyTrainerDataModel> ("KeyTrainer"),
             TheApp::model<ChordsDataModel> ("Chords"))
{
    setName ("BottomPanelContent");
    setOutline (0);
    setIndent (5);
    getTabbedButtonBar().setName ("BottomPanelContentTabs");
    getTabbedButtonBar().setMinimumTabScaleFactor (0.5);

    // The pages are members of this object, so the tabs are told not to delete them.
    addTab ("Tools", juce::Colours::transparentBlack, &tools, false);
    addTab ("Mixer/Stems", juce::Colours::transparentBlack, &mixer, false);
    addTab ("Analyzers", juce::Colours::transparentBlack, &analyzers, false);

    // A missing key falls back to the first tab.
    setCurrentTabIndex ((int) TheApp::uiState().getProperty (activeTabKey, 0));
    placePianoToggle();

    // The mixer's strips and buttons reach the models through the application's one stem controller.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_stemController != nullptr)
        app->m_stemController->attachPanel (mixer);
}

BottomPanelContent::~BottomPanelContent()
{
    auto state = TheApp::uiState();
    // The index is only saved while the UI state tree is still valid.
    if (state.isValid())
        state.setProperty (activeTabKey, getCurrentTabIndex(), nullptr);
    // Taking the tabs down changes the current tab; the owner's hook must not hear of that.
    onTabChanged = nullptr;
    clearTabs();
}

void BottomPanelContent::resized()
{
    QvTabbedComponent::resized();
    placePianoToggle();
}

void BottomPanelContent::currentTabChanged (int index, const juce::String& name)
{
    // The button bar is laid out again before the piano toggle is placed, so the toggle sees the
    // bar's current layout.
    getTabbedButtonBar().resized();
    placePianoToggle();
    if (onTabChanged)
        onTabChanged (index, name);
}
