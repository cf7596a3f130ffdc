#pragma once

#include "document/KeyTrainerDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/DspDataModel.h"
#include "models/TransportModel.h"
#include "ui/main/ComboBoxNoButton.h"
#include "ui/main/NumTextEditor.h"

class MetronomeDataModel;
class PromptService;

/** The display screen in the middle of the control bar: the playhead as a time or as bar and beat, the
    tempo as the song's average or the current bar's (both scaled by the playback speed), the time
    signature in force and the key. Typing a time, bar or beat moves the playhead, typing a tempo
    re-spaces the bar lines, and choosing a key asks whether the audio's pitch should follow.
    The models are the application's; message thread only.
*/
class TimeAndOverviewItem : public juce::Component,
                            public juce::Label::Listener,
                            public juce::ComboBox::Listener,
                            public BeatsDataModel::Listener,
                            public TransportModel::Listener,
                            public ChordsDataModel::Listener,
                            public KeyTrainerDataModel::Listener,
                            public DspDataModel::Listener
{
public:
    TimeAndOverviewItem (BeatsDataModel& beats, TransportModel& transport, ChordsDataModel& chords, DspDataModel& dsp);
    ~TimeAndOverviewItem() override;

    /** Time mode (true) shows minutes:seconds.milliseconds, else bar and beat; remembered in the settings. */
    void setTimeMode (bool showTime);
    /** The song's average tempo (true, "GLB") or the current bar's (false, "INST"); remembered in the settings. */
    void setBpmMode (bool showGlobal);

    /** Refreshes every field for the playhead at the time. */
    void updateForTime (double time);

    bool isShowingTime() const noexcept { return m_showTime; }
    bool isShowingGlobalBpm() const noexcept { return m_showGlobalBpm; }

    //==============================================================================
    /** "mmm:ss.ttt" of |time|; the minutes keep counting past the hour. */
    static juce::String formatTime (double seconds);
    /** Reads "minutes:seconds.milliseconds" (each part optional, a plain number is seconds). */
    static double parseTimeText (const juce::String& text);
    /** Where a typed bar and beat put the playhead: beats share the bar equally, a beat past the
        signature's count counts as the last; -1 for a bar the song lacks, 0 without bar lines. */
    static double timeOfBarAndBeat (const BeatsDataModel& beats, int bar, int beat);

    /** The key chooser's items: 1 "C" ... 12 "B", 13 "Cm" ... 24 "Bm". */
    static const juce::StringArray& getKeyNames();

    //==============================================================================
    // Children, laid out at fixed places; reachable for the control bar's tests.
    NumTextEditor timeEditor { "playTime", "000:00.000", 5, false, 20.0f };
    NumTextEditor barEditor { "bar", "1", 4, false, 25.0f };
    NumTextEditor beatEditor { "beat", "1", 2, false, 25.0f };
    NumTextEditor tempoEditor { "song tempo", "120", 5, true, 22.0f };
    juce::TextButton timeSigButton { "xOutlined" };
    juce::Label numeratorLabel { "numerator", "4" }, denominatorLabel { "denominator", "4" };
    ComboBoxNoButton keyChooser { "key" };
    juce::TextButton timeModeButton { "Text" }, barModeButton { "Text" }, globalBpmButton { "Text" }, localBpmButton { "Text" };
    juce::Label timeCaption { {}, "TIME" }, barCaption { {}, "BAR" }, beatCaption { {}, "BEAT" },
        timeSigCaption { {}, "TIME SIG" }, keyCaption { {}, "KEY" }, bpmCaption { {}, "BPM" };

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void playheadJumped (double time) override;
    void playheadTimeChanged (double time) override;
    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void keyTrainerEnabledChanged (bool enabled) override;
    void bpmChanged (float bpm) override;
    void avgBpmChanged (float bpm) override;
    void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly) override;
    void keyChanged (const juce::String& realKey, int transposition, const juce::String& key) override;
    void labelTextChanged (juce::Label* label) override;
    void comboBoxChanged (juce::ComboBox* box) override;

private:
    void applyModeColours (juce::Button& chosen, juce::Button& other);
    void showTempo (double bpm);
    void enterTempo();
    void editTimeSignature();
    void showKey (const juce::String& key, const juce::String& realKey);
    void askForKey (juce::String key);

    BeatsDataModel& beats;
    TransportModel& transport;
    ChordsDataModel& chords;
    DspDataModel& dsp;
    KeyTrainerDataModel* m_keyTrainer = nullptr;
    MetronomeDataModel* m_metronome = nullptr;
    juce::ValueTree m_uiState;

    double m_lastTime = 0.0;
    float m_speed = 1.0f;
    bool m_showTime = false;
    bool m_showGlobalBpm = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeAndOverviewItem)
};
