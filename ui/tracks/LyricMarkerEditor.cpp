/*
 * Gives the lyric line its text box: fixed at 500 pixels wide and one line tall, from the 1 passed
 * to the base editor. Just before an edit ends, it turns an emptied line into the gap text.
 */
#include "ui/tracks/LyricMarkerEditor.h"

#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/LyricMarker.h"
#include "ui/tracks/MarkerEditControl.h"

LyricMarkerEditor::LyricMarkerEditor (std::shared_ptr<MarkerLabelSet> labelSet)
    : LabelTextEditor (std::move (labelSet), 1)
{
}

LyricMarkerEditor::~LyricMarkerEditor() = default;

std::pair<int, int> LyricMarkerEditor::GetPreferredSize() const
{
    return { 500, GetEditorHeight() };
}

void LyricMarkerEditor::BeforeFinish (int)
{
    auto* control = getOwner();
    // The repair only applies when exactly one marker is being edited; the marker index argument
    // is not used.
    if (control == nullptr || control->getMarkers().size() != 1)
        return;

    // Outside the edit's undo step: an emptied line is repaired, not edited.
    if (auto* marker = control->getMarkers().front(); marker != nullptr && marker->getText().isEmpty())
        marker->setText (LyricMarker::gapText, nullptr);
}
