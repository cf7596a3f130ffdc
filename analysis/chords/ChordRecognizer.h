#pragma once

#include "analysis/chords/ChordClassifier.h"
#include "analysis/chords/ChromaExtractor.h"

#include <memory>
#include <string>

/**
    A chord analysis's chroma front end together with the classifier that labels its chroma. The chord
    job builds one per run; the song's chords model keeps the last finished one for reuse.
*/
class ChordRecognizer : public ChromaExtractor
{
public:
    /** Initialises the front end (see ChromaExtractor::Init). */
    ChordRecognizer (const ChromaParameters& parameters, const std::string& diagnosticsFolder, double tuningHz,
                     float semitoneShift);

    /** Takes the classifier, deleting one given before. */
    void SetClassifier (std::unique_ptr<ChordClassifier> classifier) noexcept { m_classifier = std::move (classifier); }
    ChordClassifier* GetClassifier() const noexcept                           { return m_classifier.get(); }

    std::string errorText;
    bool enabled = true;

private:
    std::unique_ptr<ChordClassifier> m_classifier;
};
