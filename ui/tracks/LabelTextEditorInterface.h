#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

class GenericMarker;
class MarkerEditControl;

/** What the marker edit control needs of a marker text editor, whatever its kind: the text value
    it binds to, its size, and the calls at the start and end of an edit. Message thread only. */
class LabelTextEditorInterface
{
public:
    virtual ~LabelTextEditorInterface() = default;

    /** The editor's text, to which the edit control binds its own text value. */
    virtual juce::Value& GetTextValue() = 0;
    virtual int GetEditorHeight() const = 0;
    /** Width (-1: no preference) and height. */
    virtual std::pair<int, int> GetPreferredSize() const = 0;
    virtual int GetLabelWidth() const = 0;
    virtual void SelectAllText (bool grabFocus) = 0;
    virtual void SetNumLines (int numLines) = 0;
    /** Each time the edit control is given markers to edit, with the flags the lane was given. */
    virtual void BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int flags) = 0;
    /** When the edit ends; false means the editor refuses to finish. */
    virtual bool FinishEdit (bool cancelled) = 0;
    /** Before the edit control leaves its markers (at the end, or to edit the previous or next one). */
    virtual void BeforeFinish (int markerIndex) { juce::ignoreUnused (markerIndex); }
};
