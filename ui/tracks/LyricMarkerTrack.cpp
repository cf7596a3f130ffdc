/*
 * Specialises MarkerTrack for lyrics. It supplies the lyric marker factory, the lyric text editor,
 * eighth-note default snapping and a faint lane outline. Selecting a marker while not playing
 * moves the lyric model's current line to the line under that marker. New markers get placeholder
 * text, and the first one in an empty lane becomes a gap. Labels only recolour a line, except the
 * gap label, which also sets its text. A search gauge is forced into busy mode.
 */
#include "ui/tracks/LyricMarkerTrack.h"

#include "app/TheApp.h"
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/LyricMarker.h"
#include "ui/tracks/LyricMarkerEditor.h"
#include "ui/tracks/MarkerEditControl.h"

namespace
{
constexpr int eighthNoteSnapMode = 8;
} // namespace

LyricMarkerTrack::LyricMarkerTrack (juce::ValueTree lyricTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                    SnappingInterface* snapping, LyricDataModel* lyricModel)
    : MarkerTrack (std::move (lyricTree), name, viewArea, snapping, createLyricMarker, AppLookAndFeel::chordLaneColourId, "Lyrics", true,
                   "Lyric", "Searching..."),
      m_lyricModel (lyricModel)
{
    setDefaultSnapMode (eighthNoteSnapMode);

    // Without a running app, the lane keeps the model it was given, possibly null, and gets no
    // label set.
    if (auto* app = TheApp::getApp())
    {
        if (m_lyricModel == nullptr)
            m_lyricModel = app->m_models.Get<LyricDataModel> ("Lyric");
        setLabelSet (app->m_labelSets.m_lyricSet);
    }
}

LyricMarkerTrack::~LyricMarkerTrack() = default;

std::unique_ptr<GenericMarker> LyricMarkerTrack::createLyricMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<LyricMarker> (tree, &lane);
}

//==============================================================================
void LyricMarkerTrack::paint (juce::Graphics& g)
{
    MarkerTrack::paint (g);

    const auto id = getColourId();
    // The lane's colour is used only when the lane or its look-and-feel specifies it; otherwise
    // the outline contrasts with black.
    const auto background = isColourSpecified (id) || getLookAndFeel().isColourSpecified (id) ? findColour (id) : juce::Colours::black;
    // Alpha 0x33 draws the contrasting text colour at about one fifth opacity.
    g.setColour (GenericMarker::getTextColourFor (background).withAlpha ((juce::uint8) 0x33));
    g.drawRect (getLocalBounds(), 1);
}

std::unique_ptr<MarkerEditControl> LyricMarkerTrack::CreateMarkerEditor (MarkerTrack& lane)
{
    return std::make_unique<MarkerEditControl> (lane, 1, true, false, false, getLabelSet(),
                                                std::make_unique<LyricMarkerEditor> (getLabelSet()));
}

void LyricMarkerTrack::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    // The cast is taken before the pointer is moved into the base class, which leaves gauge empty.
    auto* progress = dynamic_cast<ProgressGaugeGuiAttachment*> (gauge.get());
    MarkerTrack::showGauge (std::move (gauge));

    // A search has no measurable progress.
    if (progress != nullptr)
    {
        // Busy mode is set and the gauge refreshed at once, so it shows activity rather than a
        // fraction.
        progress->m_forceBusy = true;
        progress->UpdateProgress();
    }
}

//==============================================================================
void LyricMarkerTrack::setCurrentMarker (GenericMarker* marker)
{
    MarkerTrack::setCurrentMarker (marker);

    if (marker == nullptr || m_lyricModel == nullptr)
        return;

    // While playing, the playhead leads the karaoke line.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_transportModel.playState.get() == TransportModel::PlayState::Playing)
        return;

    const auto s = (double) marker->startTime.get();
    const auto current = m_lyricModel->getCurrentLyricIndex();
    const auto& lines = m_lyricModel->GetTree();
    auto range = juce::Range<double>();

    // An out-of-range current index, such as -1, leaves the range empty, so any marker time forces
    // a lookup. An end time before the start is raised to the start, which also gives an empty
    // range.
    if (current >= 0 && current < lines.getNumChildren())
    {
        const auto line = lines.getChild (current);
        const auto start = (double) line[IDs::startTime];
        range = { start, juce::jmax ((double) line[IDs::endTime], start) };
    }

    // juce::Range::contains is half-open. For a current line of 10.0 to 12.5, a marker at 12.5 is
    // outside and triggers a lookup.
    if (range.contains (s))
        return;

    // The model is only told when the index found differs from the current one.
    if (const auto index = m_lyricModel->getLyricIndexAtTime (current, s); index != current)
        m_lyricModel->setCurrentLyricIndex (index);
}

void LyricMarkerTrack::markerAdded (GenericMarker* marker, bool fresh)
{
    // Only freshly created markers are given text, and a marker already holding the gap text is
    // left alone.
    if (marker == nullptr || ! fresh || marker->getText() == LyricMarker::gapText)
        return;

    // The count already includes the new marker. A 1 therefore means the lane was empty, and that
    // first line becomes a gap; later lines get the placeholder "text".
    marker->setText (getNumMarkers() == 1 ? LyricMarker::gapText : juce::String ("text"), getUndoManager());
}

void LyricMarkerTrack::setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker)
{
    // A label names a kind of line: it recolours the line and keeps its words, unless it is a gap.
    if (text == LyricMarker::gapText)
        marker.state.setProperty (IDs::markerText, text, getUndoManager());

    // The colour is always set, but the words change only for the gap label. Both writes go
    // through the lane's undo manager.
    marker.state.setProperty (IDs::markerColor, colour, getUndoManager());
}

void LyricMarkerTrack::initNewMarker (juce::ValueTree& tree, float)
{
    juce::String name, colour;
    // Only the first entry's colour is used; its name is ignored.
    if (const auto& labelSet = getLabelSet())
        MarkerLabelSet::GetFirstEntry (labelSet->GetTree(), name, colour);

    tree.setProperty (IDs::markerText, "text", nullptr);
    // White is used when there is no label set or the first entry has no colour.
    tree.setProperty (IDs::markerColor, colour.isNotEmpty() ? colour : juce::Colours::white.toString(), nullptr);
}
