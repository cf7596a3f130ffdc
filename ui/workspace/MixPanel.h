#pragma once

#include "jobs/ProgressMonitorSite.h"
#include "ui/main/MainCommandIDs.h"
#include "ui/workspace/MixerComponent.h"

#include <functional>
#include <string>
#include <vector>

/** The stems tab of the bottom panel: the mixer on the left, the "Stem Tracks" group with the stems
    status and the generate, save and reveal buttons on the right. While stems are separated it dims
    itself and shows the separation's gauge. The stem mix controller attaches as its listener and
    drives its state and strips. Message thread only. */
class MixPanel : public juce::Component,
                 public ProgressMonitorSite
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void generateStems (const std::vector<std::string>& stemNames, int stemCount) = 0;
        virtual void saveStems() = 0;
    };

    /** Dims the panel while stems are separated. */
    class BlankingWindow : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x66)); }
    };

    static constexpr int generateStemsCommand = 0x301006;
    static constexpr int showStemsCommand = MainCommandIDs::showStems;

    /** The pool to watch; the application's when none is given. */
    explicit MixPanel (ProgressMonitoredThreadPool* pool = ProgressMonitorSite::applicationPool());
    ~MixPanel() override;

    /** state: 0 no stems, 1 generated stems loaded, 2 loaded and playing, 3 external stems loaded. */
    void setStemsState (int state, bool canSave, bool hasFiles);

    /** Opens the generation dialog with the remembered choice and quality; a confirmed choice is
        stored in the settings and handed to the listener. */
    juce::DialogWindow* ShowGenerateStemsDialog();

    void taskAdded (std::shared_ptr<ProgressMonitorTask> task) override;
    void taskFinished (std::shared_ptr<ProgressMonitorTask> task) override;
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void hideGauge (std::shared_ptr<GuiAttachment> gauge) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    Listener* listener = nullptr;
    std::vector<std::string> offeredStemNames;
    /** Reveals a folder in the desktop's file manager; tests replace it. */
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<juce::Component> content;
    MixerComponent mixer;
    juce::GroupComponent group { "grp", "Stem Tracks" };
    juce::Label statusCaption { {}, "Status:" };
    juce::Label status;
    juce::TextButton generateButton { "Generate Stems..." };
    juce::TextButton saveButton { "Save stems" };
    juce::TextButton finderButton { "Show in File Manager" };
    BlankingWindow blanker;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixPanel)
};
