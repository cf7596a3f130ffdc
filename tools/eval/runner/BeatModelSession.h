#pragma once

#include "analysis/Block2d.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** A beat model read from an ONNX file, run on the beat features for its beat activations.

    Lets the kit measure a beat model before it is built into the program (the beat-model
    training scores its candidates with it). The model takes "input" [1, T, 81, 1] and gives
    "beats" [1, T, 1]; only "beats" is read. */
class BeatModelSession
{
public:
    BeatModelSession();
    ~BeatModelSession();

    /** Loads the model; on failure returns false and sets the error text. */
    bool load (const juce::File& modelFile, juce::String& error);

    /** One activation per feature row; on failure returns false and sets the error text. */
    bool activations (Block2d<float>& features, std::vector<float>& result, juce::String& error) const;

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;

    JUCE_DECLARE_NON_COPYABLE (BeatModelSession)
};
