#pragma once

#include <juce_dsp/juce_dsp.h>

/** Changes the speed and the pitch of a stereo stream independently.

    Everything except prepare runs on the thread that does the processor's audio work; prepare runs
    while the device starts, before any block is requested.
*/
class ITimeStretcher
{
public:
    virtual ~ITimeStretcher() = default;

    //==============================================================================
    /** Frequency ratio, handed to the stretcher without being stored. */
    virtual void setPitchScale (float ratio) = 0;
    /** Playback speed: the time ratio becomes 1 / speed. */
    virtual void setSpeed (float speed) = 0;
    /** Id 5 sets and stores the pitch scale; id 4 only stores its value; other ids are ignored. */
    virtual void setParameter (int id, float value) = 0;
    /** The stored value of id 4 or 5, 1 for any other id. */
    virtual float getParameter (int id) = 0;
    virtual double getSpeed() = 0;

    //==============================================================================
    /** Samples ready for retrieve (-1 once finished, which real-time use never reaches). */
    virtual int available() = 0;
    /** Creates a fresh stretcher for the spec, at time ratio 1. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual int retrieve (float* const* channels, int count) = 0;
    virtual void reset() = 0;
    /** Feeds input; never the final block. */
    virtual void process (const float* const* channels, int count) = 0;
    virtual void process (const juce::dsp::ProcessContextNonReplacing<float>& context) = 0;
};
