#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MetronomeAudioSource;
class MetronomeDataModel;
class TransportModel;

/** The overlay that counts the player in: the metronome clicks alone for the count-in bars while a big
    number shows the beat, then playback starts where the next click would have been. It covers its
    parent, so nothing below can be clicked meanwhile; Space or Escape ends it at once.
    Message thread only: the source delivers each click index there. */
class CountInComponent : public juce::Component,
                         private juce::Timer
{
public:
    /** What one count-in needs: the tempo and periods at the current speed, and the total number of
        clicks (the whole bars plus the beats before the beat playback resumes on). */
    struct Inputs
    {
        juce::Point<float> centre;
        int beatsPerBar = 4;
        int bars = 1;
        float bpm = 120.0f;
        float beatPeriod = 0.5f;
        float tickPeriod = 0.5f;
        int totalTicks = 4;
        int clicksPerBeat = 1;
    };

    /** The inputs for a count-in of whole bars at the song's tempo and the playback speed, resuming on
        the given beat of the bar (1-based): the beats before it are counted after the whole bars. */
    static Inputs makeInputs (juce::Point<float> centre, int beatsPerBar, int bars, float bpm, float speed,
                              int clicksPerBeat, int resumeBeat);

    enum State
    {
        notStarted = 0,
        starting = 1,
        counting = 2,
        lastClickHeard = 4,
        finishing = 5,
        done = 6
    };

    /** Starts a count-in over the parent and puts it into the caller's slot, deleting the count-in
        that was there first. The source may be null (then only Space or Escape ends it). */
    static CountInComponent& StartCountIn (std::unique_ptr<CountInComponent>& slot, juce::Component& parent,
                                           const Inputs& inputs, MetronomeDataModel& metronome,
                                           TransportModel& transport, MetronomeAudioSource* source);
    ~CountInComponent() override;

    /** One metronome click with the index the source reports. */
    void onCountInTick (int tickIndex);

    int getState() const noexcept { return m_state; }
    int getShownNumber() const noexcept { return m_shownNumber; }
    int getElapsedTicks() const noexcept { return m_elapsedTicks; }
    int getRemainingTicks() const noexcept { return m_remainingTicks; }
    int getTimerPeriod() const noexcept { return getTimerInterval(); }
    juce::Rectangle<float> getBox() const noexcept { return m_box; }
    /** The outline and number colour: lime green for the clicks past the whole bars. */
    juce::Colour getCountColour() const;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** One step of the state machine, as the timer runs it. */
    void timerCallback() override;

private:
    CountInComponent (MetronomeDataModel& metronome, TransportModel& transport, MetronomeAudioSource* source);
    void removeTickCallback();

    TransportModel& m_transport;
    MetronomeDataModel& m_metronome;
    MetronomeAudioSource* m_source = nullptr;
    juce::Font m_countFont { 72.0f, juce::Font::bold };
    juce::Rectangle<float> m_box;
    int m_state = notStarted;
    bool m_metronomeWasOn = false;
    bool m_enabledBefore = false; // restored when the count-in goes before its end
    int m_shownNumber = 0;
    int m_beatsPerBar = 4;
    int m_bars = 1;
    float m_bpm = 120.0f;
    float m_beatPeriod = 0.5f;
    float m_tickPeriod = 0.5f;
    int m_remainingTicks = 0;
    int m_elapsedTicks = 0;
    int m_clicksPerBeat = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CountInComponent)
};
