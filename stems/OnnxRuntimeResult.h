#pragma once

#include <juce_core/juce_core.h>

/** The outcome of a fallible ONNX Runtime engine step: an ok flag and a readable text, never empty. */
struct OnnxRuntimeResult
{
    bool ok = false;
    juce::String message;

    static OnnxRuntimeResult success (const juce::String& text) { return { true, text }; }
    static OnnxRuntimeResult failure (const juce::String& text) { return { false, text }; }
};
