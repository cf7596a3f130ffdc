#pragma once

#include <juce_core/juce_core.h>

/** The value-tree type and property names shared by the whole program, each built once at start-up.

    A name is declared once, in the group of the model or subsystem that first uses it, and spelled
    exactly as it is stored; others simply use it from there. A name that is not a valid C++ name
    (such as "BP.ActiveTab") goes through QUAVERO_ID_AS.
*/
namespace IDs
{
#define QUAVERO_ID(name) inline const juce::Identifier name { #name };
#define QUAVERO_ID_AS(name, text) inline const juce::Identifier name { text };

//==============================================================================
// The song tree: its root, the child tree of every model and the trees models own.
QUAVERO_ID (SongData)
QUAVERO_ID (Sections)
QUAVERO_ID (Tonal)
QUAVERO_ID (Markers)
QUAVERO_ID (Lyric)
QUAVERO_ID (ControllerData)
QUAVERO_ID (TimeSigs)
QUAVERO_ID (Beats)
QUAVERO_ID (DspData)
QUAVERO_ID (Transport)
QUAVERO_ID (Metronome)
QUAVERO_ID (Keyboard)
QUAVERO_ID (Stems)
QUAVERO_ID (Trainers)
QUAVERO_ID (KeyTrainer)
QUAVERO_ID (Workspace)
QUAVERO_ID (WaveView)
QUAVERO_ID (PitchViewer)
QUAVERO_ID (Analyzers)
QUAVERO_ID (AudioData)
QUAVERO_ID (SongInfo)
QUAVERO_ID (AudioThumbnails)
QUAVERO_ID (PianoBar)
QUAVERO_ID (MarkerLabelSets)

//==============================================================================
// The "Marker" record kept by the chords, sections, notes and time-signature models.
QUAVERO_ID (Marker)
QUAVERO_ID (startTime)
QUAVERO_ID (endTime)
QUAVERO_ID (markerText)
QUAVERO_ID (markerColor)

//==============================================================================
// Transport model.

//==============================================================================
// Sound settings model.

//==============================================================================
// View area model.

//==============================================================================
// Beats model.

//==============================================================================
// Time signature model.

//==============================================================================
// Chords model.

//==============================================================================
// Sections model.

//==============================================================================
// Song document and settings.

//==============================================================================
// Audio, stems and the other song-level models.

//==============================================================================
// User interface state.

#undef QUAVERO_ID
#undef QUAVERO_ID_AS
} // namespace IDs
