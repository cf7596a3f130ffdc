/*
 * Keeps a chord box's shown label in step with its written chord. The written name is transposed
 * by `transpose` semitones, then spelled for the owning chord lane's key and notation format, and
 * cached in displayText, which getText returns. Text edits, property changes and updateDisplayText
 * refresh that cache; updateBounds measures it, and drawText picks a layout from that width.
 */
#include "ui/tracks/ChordMarker.h"

#include "models/ChordNames.h"
#include "models/ChordNotation.h"
#include "models/Identifiers.h"
#include "ui/tracks/ChordMarkerTrack.h"

#include <cmath>

ChordMarker::ChordMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : GenericMarker (markerTree, ownerLane)
{
    fontScale = 0.8f;
    rounded = false;
    textJustification = 0;
}

ChordMarker::ChordMarker (const ChordMarker& source)
    : GenericMarker (source),
      transpose (source.transpose),
      displayText (source.displayText),
      notationFormat (source.notationFormat)
{
    fontScale = source.fontScale;
}

int ChordMarker::ownerKeyIndex() const
{
    // No owner, or an owner that is not a chord lane, counts as key index 0.
    const auto* lane = dynamic_cast<const ChordMarkerTrack*> (owner);
    return lane != nullptr ? lane->getKeyIndex() : 0;
}

juce::String ChordMarker::makeLabel (int keyIndex, bool multiLine) const
{
    const auto written = transposeChordName (markerText.get().toStdString(), transpose);
    return TransposeChordLabel (juce::String (written), keyIndex, notationFormat, multiLine);
}

void ChordMarker::updateDisplayText (int keyIndex)
{
    const auto text = makeLabel (keyIndex, false);

    if (text != displayText)
    {
        displayText = text;
        changed();
    }
}

void ChordMarker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Events for any tree other than this marker's state are ignored.
    if (tree != state)
        return;

    changed();

    if (property == IDs::markerText)
    {
        // The cache is refreshed first because makeLabel reads markerText and would otherwise see
        // the old chord.
        markerText.forceUpdateOfCachedValue();
        displayText = makeLabel (ownerKeyIndex(), false);
    }
}

void ChordMarker::setText (const juce::String& text, juce::UndoManager* undoManager)
{
    GenericMarker::setText (text, undoManager);
    updateDisplayText (ownerKeyIndex());
}

void ChordMarker::updateBounds (juce::Rectangle<int> laneArea, bool positions, bool texts)
{
    GenericMarker::updateBounds (laneArea, positions, texts);

    // The label is measured as the chord face draws it.
    if (texts && owner != nullptr)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (owner->getMarkerFont ((int) getFontHeight()), ChordGlyphsToFontText (getText()), 0.0f, 0.0f);
        // drawText compares half of this rounded-up width with the box width.
        textWidth = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    }
}

void ChordMarker::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                            juce::Justification justification)
{
    const auto scale = ChordMarkerTrack::getLaneScaleFactor();
    const auto metrics = ChordMarkerTrack::chordFaceMetrics;
    const auto fitted = [&g] (const juce::String& s, juce::Rectangle<int> box, juce::Justification j, int lines)
    {
        g.drawFittedText (ChordGlyphsToFontText (s), box, j, lines, 0.1f);
    };

    // Up to 2 px come off the bottom, never more than the height, and the box drops by textDrop
    // scaled to the lane, cut to whole pixels.
    auto trimmed = area.withTrimmedBottom (juce::jmin (2.0f, area.getHeight()));
    trimmed = trimmed.translated (0.0f, (float) (int) (metrics.textDrop * scale));
    const juce::Rectangle<int> r ((int) std::lround (trimmed.getX()), (int) std::lround (trimmed.getY()),
                                  (int) std::lround (trimmed.getRight()) - (int) std::lround (trimmed.getX()),
                                  (int) std::lround (trimmed.getBottom()) - (int) std::lround (trimmed.getY()));

    // A box wider than half the label gets the full text on up to three lines, a leading repeat
    // sign centred; a label 40 px wide needs a box wider than 20 px.
    if (area.getWidth() > (float) textWidth / 2.0f)
    {
        const bool repeatSign = text.isNotEmpty() && text[0] == ChordGlyphs::repeat;
        fitted (text, r, repeatSign ? juce::Justification::centred : justification, 3);
        return;
    }

    // Narrow boxes of 6 px or less show only a dash.
    if (r.getWidth() <= 6)
    {
        fitted ("-", r, justification, 1);
        return;
    }

    if (markerText.get() == "N")
    {
        g.drawFittedText ("NC", r, justification, 3, 0.1f);
        return;
    }

    const auto lines = juce::StringArray::fromTokens (makeLabel (ownerKeyIndex(), true), "\n", {});
    const auto n = lines.size();
    const auto k = juce::jmin (n, 3);
    // Lines share the box height equally by integer division: 31 px and 2 lines give 15 px each.
    const auto lineHeight = k > 0 ? r.getHeight() / k : r.getHeight();
    // Saved so the smaller marker font set for the lines is undone at the end.
    const auto saved = owner != nullptr ? owner->getFont() : g.getCurrentFont();

    if (owner != nullptr)
        g.setFont (owner->getMarkerFont (lineHeight));

    if (n <= 1)
    {
        fitted (lines.isEmpty() ? juce::String() : lines[0], r, justification, 3);
    }
    else
    {
        // Lines start above the box by firstLineRise; the step after the first line is lineHeight
        // + 1, after later ones lineHeight plus lineStepAdjust.
        auto top = r.getY() - (int) (metrics.firstLineRise * scale);

        for (int i = 0; i < n; ++i)
        {
            fitted (lines[i], { r.getX(), top, r.getWidth(), r.getHeight() }, juce::Justification::topLeft, k);
            top += lineHeight + (i == 0 ? 1 : metrics.lineStepAdjust);
        }
    }

    g.setFont (saved);
}
