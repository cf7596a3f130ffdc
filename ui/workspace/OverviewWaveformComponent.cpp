/*
 * Draws the overview strip for the whole song. The waveform, section blocks and loop band are
 * rendered into a cached image, and the playhead line is painted over it on each paint. It listens
 * to the view area, transport, sections and thumbnail models; their changes only mark the image,
 * and for placement changes the block layout, as dirty, and paint redoes whatever is due. Times
 * map to x across innerWidth after a 10-pixel left margin. Clicks and drags move the playhead, a
 * popup or control click opens a menu of three display options kept in the UI state, and wheel
 * moves go to the wheel target.
 */
#include "ui/workspace/OverviewWaveformComponent.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/OverViewSectionMarker.h"

#include <cmath>

namespace
{
const juce::Identifier showWaveformKey { "OVR.ShowWaveform" };
const juce::Identifier showSectionsKey { "OVR.ShowSections" };
const juce::Identifier largeTextKey { "OVR.LargeText" };

// A missing setting counts as on, so all three options start enabled.
bool readSetting (const juce::Identifier& key)
{
    return (int) TheApp::uiState().getProperty (key, 1) != 0;
}
} // namespace

OverviewWaveformComponent::OverviewWaveformComponent (ViewAreaDataModel& viewAreaModel, SectionsDataModel& sectionsModel,
                                                      BeatsDataModel& beatsModel, TransportModel& transportModel,
                                                      AudioThumbnailDataModel& thumbnailModel, juce::Component* wheelTargetComponent)
    : ValueTreeObjectList<GenericMarker> (sectionsModel.m_sectionTimings),
      viewArea (viewAreaModel),
      sections (sectionsModel),
      beats (beatsModel),
      transport (transportModel),
      thumbnails (thumbnailModel.GetTree()),
      region (viewAreaModel, transportModel),
      wheelTarget (wheelTargetComponent)
{
    setName ("OverviewWaveformComponent");
    setOpaque (true);

    viewArea.addListener (this);
    transport.addListener (this);
    sections.addListener (this);
    // Each listener added here is removed in the destructor.
    thumbnails.addListener (this);

    totalRange = viewArea.totalRange.get();
    showWaveform = readSetting (showWaveformKey);
    showSections = readSetting (showSectionsKey);
    largeSectionText = readSetting (largeTextKey);

    addAndMakeVisible (region);
    setPlayheadTime (transport.playheadTime.get());
    // Creates a section block for each marker child of the section timings.
    rebuildObjects();
    layoutDirty = true;

    // A strip made after the song loaded shows its waveform at once.
    smallThumbnailChanged (thumbnails.m_smallThumbnail.get());
}

OverviewWaveformComponent::~OverviewWaveformComponent()
{
    viewArea.removeListener (this);
    transport.removeListener (this);
    sections.removeListener (this);
    thumbnails.removeListener (this);

    if (thumbnail != nullptr)
        thumbnail->removeChangeListener (this);

    // Deletes the section blocks.
    freeObjects();
}

//==============================================================================
bool OverviewWaveformComponent::canMapX() const noexcept
{
    // Mapping needs a positive inner width and a non-empty song range.
    return innerWidth() > 0 && totalRange.getLength() > 0.0;
}

double OverviewWaveformComponent::timeToX (double seconds) const
{
    const auto length = totalRange.getLength();
    // With no length, every time maps to the margin at 10. Example: an inner width of 500 over a
    // 250 s song puts 100 s at 10 + 200 = 210.
    if (length == 0.0)
        return 10.0;
    // The product passes through float precision before the margin is added.
    return 10.0 + (double) (float) (seconds * innerWidth() / length);
}

double OverviewWaveformComponent::xToTime (int x) const
{
    if (! canMapX())
        return 0.0;
    // Inverse of timeToX: x 210 on that strip gives 250 * 200 / 500 = 100 s. Without a mapping the
    // result is 0.
    return totalRange.getLength() * (x - 10) / innerWidth();
}

juce::Font OverviewWaveformComponent::getMarkerFont (int height) const
{
    // The font is kept in sectionFont as well as returned.
    sectionFont = makeDefaultUiFont().withHeight ((float) height);
    return sectionFont;
}

int OverviewWaveformComponent::heightFor (float laneScale)
{
    // A lane scale of 1 gives 40 pixels and a lane scale of 4 gives 80.
    return juce::roundToInt (40.0f * (0.33333334f * laneScale + 0.6666666f));
}

juce::Colour OverviewWaveformComponent::colourOr (int colourId, juce::Colour fallback) const
{
    // Uses colourId when the component or its look and feel sets it, and the fallback otherwise.
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId);
    return fallback;
}

//==============================================================================
void OverviewWaveformComponent::setPlayheadTime (double seconds)
{
    const auto length = totalRange.getLength();
    // The line stands 0.75 pixels left of timeToX: on the strip above, 100 s puts it at 209.25,
    // and with no song length it sits at 9.25.
    const double x = length > 0.0 ? (double) (float) (innerWidth() * seconds / length) + 10.0 - 0.75 : 9.25;
    movePlayheadLine (x);
}

void OverviewWaveformComponent::movePlayheadLine (double x)
{
    // An unchanged position repaints nothing.
    if (x == playheadExactX)
        return;

    const auto band = [this] (double lineX)
    {
        // The repaint band is the line's width plus 3 pixels on each side, and one pixel above and
        // below.
        return juce::Rectangle<int> (juce::roundToInt (lineX - 0.5) - 3, (int) playheadLine.getY() - 1,
                                     (int) playheadLine.getWidth() + 6, (int) playheadLine.getHeight() + 2);
    };

    // A negative position, as set in resized, means there is no old line to erase.
    if (playheadExactX >= 0.0)
        repaint (band (playheadExactX));

    playheadExactX = x;
    playheadLine.setX ((float) x);
    repaint (band (x));
}

//==============================================================================
juce::PopupMenu OverviewWaveformComponent::getMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (showWaveformItem, "Show Waveform", true, showWaveform);
    menu.addItem (showSectionsItem, "Show Sections", true, showSections);
    menu.addSeparator();
    menu.addItem (largeSectionTextItem, "Large Section Text", true, largeSectionText);
    return menu;
}

void OverviewWaveformComponent::menuItemChosen (int itemId)
{
    switch (itemId)
    {
        // Waveform visibility needs only a new image.
        case showWaveformItem:
            showWaveform = ! showWaveform;
            cacheDirty = true;
            repaint();
            storeSetting (showWaveformKey, showWaveform);
            break;

        case showSectionsItem:
        case largeSectionTextItem:
        {
            // Both flags change how blocks are drawn. Blocks are laid out again when sections are
            // shown or a layout is due, and the flag is stored as 1 or 0.
            auto& flag = itemId == showSectionsItem ? showSections : largeSectionText;
            flag = ! flag;
            cacheDirty = true;
            if (showSections || layoutDirty)
                layOutBlocks();
            repaint();
            storeSetting (itemId == showSectionsItem ? showSectionsKey : largeTextKey, flag);
            break;
        }

        default:
            break;
    }
}

void OverviewWaveformComponent::storeSetting (const juce::Identifier& key, bool value)
{
    // Nothing is stored when there is no valid UI state tree.
    auto state = TheApp::uiState();
    if (state.isValid())
        state.setProperty (key, value ? 1 : 0, nullptr);
}

//==============================================================================
void OverviewWaveformComponent::layOutBlocks()
{
    // Every block is placed inside the bounds less 2 pixels per side, and the image must then be
    // redrawn to show them.
    layoutDirty = false;
    const auto area = getLocalBounds().reduced (2);

    for (auto* block : objects)
        static_cast<OverViewSectionMarker*> (block)->layOut (area);

    cacheDirty = true;
}

void OverviewWaveformComponent::markDirty (bool layoutToo)
{
    cacheDirty = true;
    // Layout dirtiness is only added here; layOutBlocks clears it.
    layoutDirty = layoutDirty || layoutToo;
    repaint();
}

void OverviewWaveformComponent::renderCache()
{
    cacheDirty = false;
    const int w = getWidth(), h = getHeight();

    // The image is remade only when the size differs. It is at least 1 by 1, so a component with
    // no area still has a valid image.
    if (! cachedImage.isValid() || cachedImage.getWidth() != w || cachedImage.getHeight() != h)
        cachedImage = juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);

    juce::Graphics g (cachedImage);
    const auto background = colourOr (AppLookAndFeel::surface0ColourId, juce::Colours::darkgrey);
    g.fillAll (background);

    if (showWaveform)
    {
        // The waveform is drawn only from a thumbnail that has audio, inside margins of 10 pixels
        // left and right and 2 top and bottom, over the song's whole range. Otherwise a faint
        // message is drawn in a contrasting colour.
        if (thumbnail != nullptr && thumbnail->getData().getDurationSeconds() > 0.0)
        {
            g.setColour (colourOr (AppLookAndFeel::overviewWaveformColourId, juce::Colours::lightgrey));
            thumbnail->drawChannels (g, { 10, 2, juce::jmax (0, w - 20), juce::jmax (0, h - 4) },
                                     totalRange.getStart(), totalRange.getEnd(), 1.0f);
        }
        else
        {
            // Contrast is judged by the same rule as the section names.
            const bool light = OverViewSectionMarker::textColourOver (background) == juce::Colours::black;
            g.setColour ((light ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x33));
            g.setFont (makeDefaultUiFont().withHeight (14.0f));
            g.drawFittedText ("No audio file loaded", { 2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4) },
                              juce::Justification::centred, 2);
        }
    }

    if (showSections)
        for (auto* block : objects)
            static_cast<OverViewSectionMarker*> (block)->drawBlock (g, AppLookAndFeel::sectionLaneColourId);

    if (transport.isLooping.get())
    {
        const auto loop = transport.loopRegion.get();
        const int xs = (int) timeToX (loop.getStart()), xe = (int) timeToX (loop.getEnd());
        const int left = juce::jmin (xs, xe);
        // On a 30-pixel strip the band is 26 high: filled from y 4 for 22 pixels and outlined from
        // y 3 for 24 with a 2-pixel line. Strips under 9 pixels high use 4.
        const int bandHeight = h - 4 >= 5 ? h - 4 : 4;
        const auto gold = colourOr (AppLookAndFeel::loopRegionColourId, juce::Colour (0xffffd700));

        g.setColour (gold.withAlpha ((juce::uint8) 0x80));
        g.fillRect (left, 4, xe - left, bandHeight - 4);
        g.setColour (gold);
        g.drawRect (left, 3, juce::jmax (xe - left, 0), bandHeight - 2, 2);
    }
}

void OverviewWaveformComponent::paint (juce::Graphics& g)
{
    // Layout comes first, since it marks the image dirty.
    if (layoutDirty)
        layOutBlocks();

    if (cacheDirty || ! cachedImage.isValid())
        renderCache();

    // The cached image is skipped when nothing is clipped in.
    if (! g.getClipBounds().isEmpty())
        g.drawImageAt (cachedImage, 0, 0);

    // Shifted by the line's fraction of a pixel so that it lands on whole pixels.
    const auto fraction = (float) (playheadExactX - std::floor (playheadExactX));
    const auto line = playheadLine;
    // Example: at 209.25 the transform shifts the drawing by 0.25, so the line draws from x 209.
    g.addTransform (juce::AffineTransform::translation (-fraction, 0.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xB2));
    // A translucent dark shadow, 3 pixels wide and starting half a pixel to the left, goes under
    // the line.
    g.fillRect (line.getX() - 0.5f, line.getY(), 3.0f, line.getHeight());
    g.setColour (colourOr (AppLookAndFeel::playheadColourId, juce::Colours::white));
    g.fillRect (line);
}

void OverviewWaveformComponent::resized()
{
    // The line stops 2 pixels short of the top and of the bottom.
    playheadLine.setY (2.0f);
    playheadLine.setHeight ((float) juce::jmax (0, getHeight() - 4));
    // Forgets the old line position, so the recomputed one is always applied and no stale band is
    // erased.
    playheadExactX = -1.0;
    setPlayheadTime (transport.playheadTime.get());
    // The region marker covers the whole strip; the image and the block layout are redone on the
    // next paint.
    region.setBounds (getLocalBounds());
    cacheDirty = true;
    layoutDirty = true;
}

void OverviewWaveformComponent::lookAndFeelChanged()
{
    markDirty (false);
}

//==============================================================================
void OverviewWaveformComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // A popup or control click opens the display menu. The SafePointer skips the choice if the
    // strip is deleted before it arrives.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        juce::Component::SafePointer<OverviewWaveformComponent> safeThis (this);
        auto menu = getMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safeThis] (int result)
                            {
                                if (safeThis != nullptr)
                                    safeThis->menuItemChosen (result);
                            });
        return;
    }

    // Without a source or a mapping, clicks do nothing.
    if (transport.playState.get() == TransportModel::PlayState::NoSource || ! canMapX())
        return;

    // The clicked time is snapped by the beat setting and kept at 0 or later.
    const auto t = beats.Snap ((int) SnappingValue::UseSetting, xToTime (e.x), 0.0);
    transport.SetPlayheadTime (false, juce::jmax (0.0, (double) t));
}

void OverviewWaveformComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Menu gestures do not count as drags.
    if (! isEnabled() || e.mods.isPopupMenu() || e.mods.isCtrlDown())
        return;

    const auto state = transport.playState.get();
    if (state == TransportModel::PlayState::NoSource || ! canMapX())
        return;

    // While playing the playhead follows the mouse exactly; snapping would make it stutter.
    double t = xToTime (e.x);
    if (state != TransportModel::PlayState::Playing)
        t = beats.Snap ((int) SnappingValue::UseSetting, t, 0.0);

    transport.SetPlayheadTime (false, juce::jmax (0.0, t));
}

void OverviewWaveformComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel moves go to the wheel target, in its own coordinates, only when it exists and is
    // enabled.
    if (wheelTarget != nullptr && wheelTarget->isEnabled())
        wheelTarget->mouseWheelMove (e.getEventRelativeTo (wheelTarget), wheel);
}

//==============================================================================
void OverviewWaveformComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A thumbnail broadcast needs only a new image.
    markDirty (false);
}

void OverviewWaveformComponent::smallThumbnailChanged (std::shared_ptr<WaveformDisplay> display)
{
    // Moves the change listener from the old display to the new one; a null display leaves no
    // listener.
    if (thumbnail != nullptr)
        thumbnail->removeChangeListener (this);

    thumbnail = std::move (display);

    if (thumbnail != nullptr)
        thumbnail->addChangeListener (this);

    markDirty (false);
}

void OverviewWaveformComponent::sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager*)
{
    // Rebinds the block list to the new section timings tree, then marks the layout for redoing.
    setParent (sectionTimings);
    markDirty (true);
}

void OverviewWaveformComponent::totalRangeChanged (juce::Range<double> range)
{
    totalRange = range;
    setPlayheadTime (transport.playheadTime.get());
    // Every block, the loop and the waveform are placed by the song's length.
    markDirty (true);
}

void OverviewWaveformComponent::transportTreeLoaded (juce::ValueTree)
{
    // Registers with the transport again once its tree is loaded.
    transport.addListener (this);
}

void OverviewWaveformComponent::playheadTimeChanged (double time)
{
    setPlayheadTime (time);
}

void OverviewWaveformComponent::loopingChanged (bool)
{
    // The loop band is part of the image, so toggling looping redraws it.
    markDirty (false);
}

void OverviewWaveformComponent::loopInnerRegionChanged (juce::Range<float>)
{
    markDirty (false);
}

void OverviewWaveformComponent::loopRegionChanged (juce::Range<float>)
{
    // The strip draws this region: a change of it alone must not leave the old loop in the image.
    markDirty (false);
}

//==============================================================================
bool OverviewWaveformComponent::isSuitableType (const juce::ValueTree& tree) const
{
    // Only marker children become section blocks.
    return tree.hasType (IDs::Marker);
}

GenericMarker* OverviewWaveformComponent::createNewObject (const juce::ValueTree& tree)
{
    // Blocks are owned by this list and deleted in deleteObject.
    return new OverViewSectionMarker (tree, *this);
}

void OverviewWaveformComponent::deleteObject (GenericMarker* marker)
{
    delete marker;
}

void OverviewWaveformComponent::newObjectAdded (GenericMarker*)
{
    // An added block needs placing before the next image is drawn.
    markDirty (true);
}

void OverviewWaveformComponent::objectRemoved (GenericMarker*)
{
    markDirty (true);
}

void OverviewWaveformComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // A block's time, name or colour changed. Repainted at once: a later narrow playhead repaint
    // would otherwise redraw the image but show only a sliver of it.
    markDirty (true);
}
