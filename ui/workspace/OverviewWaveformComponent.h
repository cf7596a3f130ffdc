#pragma once

#include "audio/WaveformDisplay.h"
#include "models/AudioThumbnailDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/SectionsDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/MarkerTrackBase.h"
#include "ui/tracks/ValueTreeObjectList.h"
#include "ui/workspace/RegionMarker.h"

#include <memory>

/** The thin strip over the work area that always shows the whole song: its small waveform, the main
    sections as named blocks, the loop while looping, the playhead, and the lens over the range the
    work area shows. A click or drag moves the playhead; the lens scrolls and zooms the work area; a
    context menu switches the layers, remembered in the "UiState" settings.

    Everything but the playhead is drawn once into a cached image and redrawn only when something it
    shows changes, so following playback costs a blit and two narrow repaints. Message thread only.
*/
class OverviewWaveformComponent : public MarkerTrackBase,
                                  public juce::ChangeListener,
                                  public SectionsDataModel::Listener,
                                  public ViewAreaDataModel::Listener,
                                  public TransportModel::Listener,
                                  public AudioThumbnailDataModel::Listener,
                                  public ValueTreeObjectList<GenericMarker>
{
public:
    /** Items of the context menu. */
    enum MenuItem
    {
        showWaveformItem = 1,
        showSectionsItem = 2,
        largeSectionTextItem = 3
    };

    /** thumbnailModel is the registered one: the strip follows its tree through a model of its own.
        Wheel events go to wheelTarget (the work area's waveform view); may be null. */
    OverviewWaveformComponent (ViewAreaDataModel& viewArea, SectionsDataModel& sections, BeatsDataModel& beats,
                               TransportModel& transport, AudioThumbnailDataModel& thumbnailModel,
                               juce::Component* wheelTarget);
    ~OverviewWaveformComponent() override;

    //==============================================================================
    /** 10 + seconds × innerWidth / song length (10 without a song length). */
    double timeToX (double seconds) const override;
    /** Seconds at x; 0 while no pixel maps to a time (see canMapX). */
    double xToTime (int x) const override;
    double durationToWidth (double seconds) const override { return timeToX (seconds); }
    double widthToDuration (int pixels) const override { return xToTime (pixels); }
    /** Whether the strip has inner width and the song a length, so that an x names a time. */
    bool canMapX() const noexcept;

    juce::Font getMarkerFont (int height) const override;
    juce::Font getFont() const override { return sectionFont; }

    /** Moves the playhead line to the time. */
    void setPlayheadTime (double seconds);

    /** The strip's height for a lane scale factor. */
    static int heightFor (float laneScale);

    juce::PopupMenu getMenu() const;
    /** Acts on a chosen menu item; 0 (dismissed) changes nothing. */
    void menuItemChosen (int itemId);

    RegionMarker& getRegionMarker() noexcept { return region; }
    void setWheelTarget (juce::Component* target) noexcept { wheelTarget = target; }

    /** The look-and-feel's colour, or the fallback when it has none. */
    juce::Colour colourOr (int colourId, juce::Colour fallback) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void smallThumbnailChanged (std::shared_ptr<WaveformDisplay> display) override;
    void sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager* um) override;
    void totalRangeChanged (juce::Range<double> range) override;
    void transportTreeLoaded (juce::ValueTree songTransportTree) override;
    void playheadTimeChanged (double time) override;
    void loopingChanged (bool isLooping) override;
    void loopInnerRegionChanged (juce::Range<float> region) override;
    void loopRegionChanged (juce::Range<float> region) override;

    bool isSuitableType (const juce::ValueTree& tree) const override;
    GenericMarker* createNewObject (const juce::ValueTree& tree) override;
    void deleteObject (GenericMarker* marker) override;
    void newObjectAdded (GenericMarker* marker) override;
    void objectRemoved (GenericMarker* marker) override;
    void objectOrderChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    bool showWaveform = true;
    bool showSections = true;
    bool largeSectionText = true;
    bool cacheDirty = true;
    bool layoutDirty = false;

    /** The playhead line: x and width in strip pixels; exactX is where setPlayheadTime put it. */
    juce::Rectangle<float> playheadLine { 0.0f, 0.0f, 2.0f, 0.0f };
    double playheadExactX = -1.0;

    std::shared_ptr<WaveformDisplay> getThumbnail() const noexcept { return thumbnail; }

private:
    int innerWidth() const noexcept { return juce::jmax (0, getWidth() - 20); }
    void movePlayheadLine (double x);
    void layOutBlocks();
    void renderCache();
    void markDirty (bool layoutToo);
    void storeSetting (const juce::Identifier& key, bool value);

    ViewAreaDataModel& viewArea;
    SectionsDataModel& sections;
    BeatsDataModel& beats;
    TransportModel& transport;
    AudioThumbnailDataModel thumbnails;
    RegionMarker region;
    juce::Range<double> totalRange;
    juce::Component* wheelTarget = nullptr;
    std::shared_ptr<WaveformDisplay> thumbnail;
    mutable juce::Font sectionFont;
    juce::Image cachedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverviewWaveformComponent)
};
