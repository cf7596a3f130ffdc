/*
 * Builds the stems tab: a horizontally scrolling content component that holds the mixer and a
 * group with a status label and the generate, save and reveal buttons. setStemsState turns the
 * stem state into button enablement, button text and status colour, and it resets the stem strips
 * when there are no stems. The generation dialog stores the chosen stems and quality in the
 * settings, then hands them to the listener, which also receives save requests. As a progress
 * monitor site, the panel reacts only to the separation task: it covers itself with the blanker
 * and centres the gauge over it.
 */
#include "ui/workspace/MixPanel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "models/Identifiers.h"
#include "stems/AudioStemController.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/LayoutComponentsInRow.h"
#include "ui/workspace/GenerateStemsDialog.h"

namespace
{
const juce::Colour stemsPresentColour { 0xff90ee90 };
constexpr const char* separationTaskName = "Separate Tracks";
} // namespace

MixPanel::MixPanel (ProgressMonitoredThreadPool* pool)
    : ProgressMonitorSite (separationTaskName, "Separating Tracks", this, pool),
      viewport (std::make_unique<juce::Viewport>()),
      content (std::make_unique<juce::Component>())
{
    // Binds the metronome strip's fader to the metronome model's volume property, so moving either
    // one changes the other.
    if (auto* app = TheApp::getApp())
    {
        auto* metronome = app->m_models.Get<MetronomeDataModel> ("Metronome");
        mixer.metronomeStrip.fader.getValueObject().referTo (
            metronome->GetTree().getPropertyAsValue (IDs::MetronomeVolume, nullptr));
    }

    // Starts with four stem strips, indices 0 to 3, shown.
    mixer.showTracks (4);

    viewport->setScrollBarThickness (7);
    // Only the horizontal scroll bar is used. The viewport does not own the content; the
    // unique_ptr member keeps it.
    viewport->setScrollBarsShown (false, true);
    viewport->setViewedComponent (content.get(), false);
    addAndMakeVisible (*viewport);
    content->addAndMakeVisible (mixer);
    content->addAndMakeVisible (group);

    group.setComponentID ("grp");
    group.setTextLabelPosition (juce::Justification::centred);
    group.addAndMakeVisible (attachCaptionLabel (statusCaption, nullptr, false));
    group.addAndMakeVisible (attachCaptionLabel (status, nullptr, false));
    status.setColour (juce::Label::textColourId, findColour (AppLookAndFeel::onControlColourId));

    for (auto* button : { &generateButton, &saveButton, &finderButton })
    {
        button->setWantsKeyboardFocus (false);
        group.addAndMakeVisible (*button);
    }

    // The button fires the generate-stems command through the application's command manager, which
    // also supplies its tooltip.
    if (auto* app = TheApp::getApp())
        generateButton.setCommandToTrigger (&app->m_commandManager, generateStemsCommand, true);

    saveButton.onClick = [this]
    {
        if (listener != nullptr)
            listener->saveStems();
    };
    finderButton.onClick = [this]
    {
        // Nothing happens when no folder path comes back or no reveal function is set.
        const auto folder = StemsDataModel::getStemFolder (true);
        if (! folder.empty() && revealFolder)
            revealFolder (juce::File (juce::String::fromUTF8 (folder.c_str())));
    };

    // These are fixed positions in the group's coordinates; resized places the group itself.
    statusCaption.setBounds (10, 32, 50, 24);
    status.setBounds (55, 32, 105, 24);
    generateButton.setBounds (10, 70, 140, 24);
    saveButton.setBounds (10, 100, 140, 24);
    finderButton.setBounds (10, 191, 140, 24);

    setStemsState (0, false, false);
    // The bottom panel attaches the application's stem controller; until then the panel has no listener.
}

MixPanel::~MixPanel()
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_stemController != nullptr)
        app->m_stemController->detachPanel (*this);

    // content is declared after the viewport, so it is destroyed first; the viewport lets go of it
    // here, before that happens.
    viewport->setViewedComponent (nullptr, false);
    hideGauge (nullptr);
    listener = nullptr;
}

void MixPanel::setStemsState (int state, bool canSave, bool hasFiles)
{
    // State 3 disables generation, saving needs state 1 or 2 together with canSave, and revealing
    // needs files on disk.
    generateButton.setEnabled (state != 3);
    saveButton.setEnabled ((state == 1 || state == 2) && canSave);
    finderButton.setEnabled (hasFiles);

    // With no stems, the shown strips go back to unity gain and centre pan. Fader and pan notify
    // asynchronously so their listeners follow, while mute and solo are cleared silently.
    if (state == 0)
    {
        for (auto g : mixer.shownIndices)
        {
            auto& strip = mixer.getStemStrip (g);
            strip.fader.setValue (1.0, juce::sendNotificationAsync);
            strip.pan.setValue (0.0, juce::sendNotificationAsync);
            strip.mute.setToggleState (false, juce::dontSendNotification);
            strip.solo.setToggleState (false, juce::dontSendNotification);
        }
    }

    // For example, state 0 with files gives "Re-Generate Stems" and "Stems saved". State 0 without
    // files gives "Generate Stems" and "No stems". State 2 always offers re-generation.
    const juce::String generateText = (! hasFiles && state != 2) ? "Generate Stems" : "Re-Generate Stems";
    // The text is set and repainted only when it changes.
    if (generateButton.getButtonText() != generateText)
    {
        generateButton.setButtonText (generateText);
        generateButton.repaint();
    }

    if (state == 3)
        status.setText ("External Stems Loaded", juce::dontSendNotification);
    else if (state == 1 || state == 2)
        status.setText ("Stems loaded", juce::dontSendNotification);
    else
        status.setText (hasFiles ? "Stems saved" : "No stems", juce::dontSendNotification);

    // Any loaded state, or saved files, colour the status with stemsPresentColour; otherwise it
    // takes the look and feel's label colour.
    const auto present = state != 0 || hasFiles;
    status.setColour (juce::Label::textColourId,
                      present ? stemsPresentColour : getLookAndFeel().findColour (juce::Label::textColourId));
}

juce::DialogWindow* MixPanel::ShowGenerateStemsDialog()
{
    auto& settings = getAppSettings();

    // On first use, four default stem names are offered.
    if (settings.m_lastGeneratedStems.isEmpty())
        settings.m_lastGeneratedStems.addArray (juce::StringArray { "Vocals", "Bass", "Drums", "the rest" });

    const auto storedQuality = (int) settings.m_appSettings.getProperty (IDs::StemQuality, 0);
    // The dialog's callback may arrive after the panel is gone. The SafePointer lets the settings
    // still be stored while the listener call is skipped.
    juce::Component::SafePointer<MixPanel> self (this);

    return GenerateStemsDialog::ShowDialog (
        offeredStemNames, offeredStemNames, settings.m_lastGeneratedStems, storedQuality, 4,
        [self] (const std::vector<std::string>& chosen, int quality, int stemCount)
        {
            // A cancelled or empty choice changes nothing.
            if (chosen.empty())
                return;

            auto& s = getAppSettings();
            juce::StringArray names;
            for (const auto& name : chosen)
                names.add (juce::String::fromUTF8 (name.c_str()));

            s.m_lastGeneratedStems = names;
            // The names are also kept in the properties file, one per line.
            if (s.m_propertiesFile != nullptr)
                s.m_propertiesFile->setValue ("LastGeneratedStems", names.joinIntoString ("\n"));

            // Any positive quality is stored as 1 and everything else as 0; the model id is stored
            // as the fixed value 4.
            s.m_appSettings.setProperty (IDs::StemQuality, quality > 0 ? 1 : 0, nullptr);
            s.m_appSettings.setProperty (IDs::StemModelId, 4, nullptr);

            if (self != nullptr && self->listener != nullptr)
                self->listener->generateStems (chosen, stemCount);
        });
}

void MixPanel::taskAdded (std::shared_ptr<ProgressMonitorTask> task)
{
    // A gauge is made only for tasks this site is concerned with, and only while gauges are
    // enabled; it carries the site's gauge text.
    if (! m_gaugesEnabled || task == nullptr || ! concerns (*task))
        return;

    showGauge (std::make_shared<ProgressGaugeGuiAttachment> (juce::String::fromUTF8 (m_gaugeText.c_str()), task, true));
}

void MixPanel::taskFinished (std::shared_ptr<ProgressMonitorTask> task)
{
    if (task == nullptr || ! concerns (*task))
        return;

    // Hides m_gauge, the gauge currently shown, rather than one looked up from this task.
    hideGauge (m_gauge);
}

void MixPanel::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    auto* progress = dynamic_cast<ProgressGaugeGuiAttachment*> (gauge.get());

    // Any gauge other than a progress gauge of the task named separationTaskName is ignored.
    if (progress == nullptr || progress->m_task == nullptr || progress->m_task->name != separationTaskName)
        return;

    // The blanker covers the whole panel to dim it; resized then centres m_gauge, when it is set.
    addAndMakeVisible (blanker);
    blanker.setBounds (getLocalBounds());
    ProgressMonitorSite::showGauge (gauge);
    // Clears m_forceBusy and updates the gauge from its task at once.
    progress->m_forceBusy = false;
    progress->UpdateProgress();
    resized();
}

void MixPanel::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    ProgressMonitorSite::hideGauge (std::move (gauge));
    // The blanker leaves together with the gauge, so the panel takes clicks again.
    removeChildComponent (&blanker);
}

void MixPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface0ColourId));
}

void MixPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The viewport keeps a fixed height of 220, whatever the panel's height.
    viewport->setBounds (0, 0, w, 220);

    // Mixer and group sit in one row: the mixer at its preferred width plus 4, the group at 160.
    // The content ends 2 pixels past the group, so the scroll bar appears when the panel is
    // narrower.
    layoutComponentsInRow (w, 220, { &mixer, &group }, { mixer.getPreferredWidth() + 4, 160 }, 30, 1.0f);
    content->setSize (group.getRight() + 2, h);

    if (m_gauge != nullptr)
    {
        blanker.setBounds (0, 0, w, h);
        const auto gw = juce::jmin (w, 400);
        const auto gh = juce::jmin (h, 30);
        // The gauge is at most 400 by 30 and centred: on a 1000 by 220 panel it lands at (300,
        // 95).
        m_gauge->setBounds (w / 2 - gw / 2, h / 2 - gh / 2, gw, gh);
    }
}

void MixPanel::visibilityChanged()
{
    // Only the change to visible does anything.
    if (! isVisible())
        return;

    // The waveform work area's mode is consulted once the bottom panel hosts this tab; until then
    // only stem files waiting on disk are loaded.
    if (auto* app = TheApp::getApp())
        if (app->m_stemsModel.hasStemFiles())
            app->m_stemsModel.LoadGeneratedStems (true, true, true);
}
