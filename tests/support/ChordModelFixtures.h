#pragma once

#include "analysis/chords/ChromaParameters.h"

#include <cstdint>
#include <string>
#include <vector>

/** Chord model containers written by the tests, byte for byte in the program's container format. */
namespace testsupport
{
struct TestGmm
{
    std::string labelField;                    // up to 15 bytes, written as they are and zero-padded
    std::vector<double> weights;
    std::vector<std::vector<double>> means, variances;
    int16_t componentCount = -1;               // -1: the number of weights
};

struct TestModelBlock
{
    std::vector<TestGmm> models;
    std::string magic = "GMM Models";
    int16_t version = 1;
};

/** A container: magic, version, for version 2 the record's first recordLength bytes (the set count
    is the record's bandCount) and for version 1 the given set count, then the blocks. */
std::string writeChordModelContainer (const ChromaParameters& record, const std::vector<TestModelBlock>& blocks,
                                      int16_t version = 2, int16_t recordLength = 192, int16_t versionOneSetCount = 0);

/** A one-component model over D = means.size() dimensions. */
TestGmm singleGaussian (const std::string& label, std::vector<double> mean, double variance);

/** The 34 chord qualities of the built-in container, in its order. */
const std::vector<std::string>& builtInChordQualities();

/** A chord quality's notes, from the one table the training data generator also reads
    (tools/chordmodel/qualities.tsv): semitones above the root, the bass first. */
struct QualityNotes
{
    std::string quality;
    std::vector<int> intervals;
    std::string standardLabel;   // the C chord in the evaluation's spelling, e.g. "C:7(#9)"
};

/** The table, in the built-in container's quality order. */
const std::vector<QualityNotes>& chordQualityNotes();
const QualityNotes& chordQualityNotes (const std::string& quality);

/** The pitch classes of a quality's C chord, as a unit-length chroma vector with its bass stressed. */
std::vector<double> qualityChroma (const std::string& quality);

/** The parameter record the built-in container carries (diagnostics on, as stored). */
ChromaParameters builtInContainerRecord();

/** A container of the built-in shape: version 2, 5 sets of the 34 qualities, 140 components each
    (127 for "#11"), 12 dimensions, with label leftovers after each terminator. The means lie around
    each quality's chroma, so the models recognise clean chords. Built once. */
const std::string& builtInShapeContainer();
} // namespace testsupport
