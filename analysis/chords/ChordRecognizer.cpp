/*
 * Builds the chroma front end by handing every constructor argument to Init.
 */
#include "analysis/chords/ChordRecognizer.h"

ChordRecognizer::ChordRecognizer (const ChromaParameters& parameters, const std::string& diagnosticsFolder,
                                  double tuningHz, float semitoneShift)
{
    Init (parameters, diagnosticsFolder, tuningHz, semitoneShift);
}
