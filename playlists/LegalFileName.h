#pragma once

#include <juce_core/juce_core.h>

/** A copy of a name that is safe as a file name: without # @ : < > * ^ | ? \ / and ", and at most 128
    characters long, keeping an extension that starts within the last 12. */
juce::String makeLegalFileName (const juce::String& name);
