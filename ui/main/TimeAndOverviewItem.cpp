/*
 * Shows and edits the song position, tempo, time signature and key on a display panel. Model
 * listeners (beats, transport, chords, DSP, key trainer) send most updates through updateForTime,
 * which refreshes every editor not being typed in. labelTextChanged turns an edited time, bar or
 * beat into a playhead move, enterTempo sets one bpm over the whole song, and the key chooser asks
 * before setting the key. The time/bar and global/instantaneous choices persist in the settings'
 * UI tree, and m_speed scales every tempo shown.
 */
#include "ui/main/TimeAndOverviewItem.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "document/MetronomeDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <cmath>

namespace
{
// Persisted display modes in the UI-state tree: showTime as 1 or 0, showBpm as a bool.
const juce::Identifier showTimeKey ("CB.ShowTime");
const juce::Identifier showBpmKey ("CB.ShowBpm");

/** Halves go to the even neighbour. */
int roundHalfEven (double x) { return static_cast<int> (std::nearbyint (x)); }

// Null when there is no app or song, in which case model edits get no undo manager.
juce::UndoManager* songUndoManager()
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_songDocument != nullptr)
        return &app->m_songDocument->m_undoManager;
    return nullptr;
}

// Shared look for captions and the time-signature numbers: centred, not editable, no background or
// outline.
void setCaptionStyle (juce::Label& label, float height, juce::Colour onScreen, juce::Colour screen)
{
    juce::Font font (height);
    font.setTypefaceStyle ("Regular");
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, onScreen);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::backgroundWhenEditingColourId, screen);
    label.setColour (juce::Label::textWhenEditingColourId, onScreen);
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
}
} // namespace

TimeAndOverviewItem::TimeAndOverviewItem (BeatsDataModel& beatsModel, TransportModel& transportModel,
                                          ChordsDataModel& chordsModel, DspDataModel& dspModel)
    : beats (beatsModel),
      transport (transportModel),
      chords (chordsModel),
      dsp (dspModel)
{
    setName ("TimeComponent");
    setEnabled (false); // until the control bar sees a playable song

    auto* app = TheApp::getApp();
    jassert (app != nullptr);
    // Both are dereferenced later without a check, so these models must exist.
    m_keyTrainer = app->m_models.Get<KeyTrainerDataModel> ("KeyTrainer");
    m_metronome = app->m_models.Get<MetronomeDataModel> ("Metronome");
    // Without settings m_uiState stays invalid and the mode setters skip persisting.
    if (app->m_settings != nullptr)
        m_uiState = app->m_settings->m_uiState;

    // Read before any tempo is shown, since showTempo scales by it.
    m_speed = dsp.speed.get();
    m_showGlobalBpm = m_uiState.getProperty (showBpmKey, false);

    addAndMakeVisible (timeEditor);
    timeEditor.addListener (this);

    const auto addModeButton = [this] (juce::TextButton& button, const char* text, const char* tooltip, std::function<void()> action)
    {
        button.setButtonText (text);
        button.setTooltip (tooltip);
        button.onClick = std::move (action);
        addAndMakeVisible (button);
    };
    addModeButton (timeModeButton, "TIME", "Display the current song position as mins:secs:ms", [this] { setTimeMode (true); });
    addModeButton (barModeButton, "BAR", "Display the current song position as bar and beat", [this] { setTimeMode (false); });
    addModeButton (globalBpmButton, "GLB", "Display the Global (average over entire song) Bpm", [this] { setBpmMode (true); });
    addModeButton (localBpmButton, "INST", "Display the Instantaneous Bpm (estimated bpm for current bar)", [this] { setBpmMode (false); });

    addAndMakeVisible (barEditor);
    barEditor.addListener (this);
    addAndMakeVisible (beatEditor);
    beatEditor.addListener (this);
    addAndMakeVisible (tempoEditor);
    tempoEditor.addListener (this);
    // The tempo editor acts only on Return; labelTextChanged ignores it.
    tempoEditor.onReturnKey = [this] { enterTempo(); };

    addAndMakeVisible (numeratorLabel);
    numeratorLabel.addListener (this);
    addAndMakeVisible (denominatorLabel);
    timeSigButton.setButtonText ({}); // the button's name is its style, not a text to show
    addAndMakeVisible (timeSigButton);
    timeSigButton.onClick = [this] { editTimeSignature(); };

    addAndMakeVisible (keyChooser);
    keyChooser.setTooltip ("The key of the song");
    keyChooser.setEditableText (false);
    keyChooser.setTextWhenNothingSelected ("C");
    keyChooser.setTextWhenNoChoicesAvailable ("(no choices)");
    // Ids run 1 to 24 in getKeyNames order, so id 1 is C.
    keyChooser.addItemList (getKeyNames(), 1);
    keyChooser.setSelectedId (1, juce::dontSendNotification);
    keyChooser.addListener (this);
    keyChooser.setWantsKeyboardFocus (false);

    for (auto* caption : { &timeCaption, &barCaption, &beatCaption, &timeSigCaption, &keyCaption, &bpmCaption })
        addAndMakeVisible (caption);

    // Applies the colours before the mode setters, which recolour the mode buttons on top of them.
    lookAndFeelChanged();

    setTimeMode (static_cast<int> (m_uiState.getProperty (showTimeKey, 0)) != 0);
    // setBpmMode also fills the editors for the current playhead or average.
    setBpmMode (m_uiState.getProperty (showBpmKey, false));

    // Listeners come last, after the display is filled; the destructor removes each one.
    beats.addListener (this);
    transport.addListener (this);
    chords.addListener (this);
    dsp.addListener (this);
    m_keyTrainer->addListener (this);
    // Brings the chooser's enabled state in line before any change arrives.
    keyTrainerEnabledChanged (m_keyTrainer->isEnabled());
}

TimeAndOverviewItem::~TimeAndOverviewItem()
{
    m_keyTrainer->removeListener (this);
    beats.removeListener (this);
    transport.removeListener (this);
    chords.removeListener (this);
    dsp.removeListener (this);
}

const juce::StringArray& TimeAndOverviewItem::getKeyNames()
{
    // Built once; an index plus 1 is the chooser's item id.
    static const juce::StringArray names { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B",
                                           "Cm", "C#m", "Dm", "Ebm", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "Bbm", "Bm" };
    return names;
}

//==============================================================================
void TimeAndOverviewItem::setTimeMode (bool showTime)
{
    // Only visibility switches; updateForTime keeps filling the hidden editors too, so switching
    // shows current values.
    timeEditor.setVisible (showTime);
    timeCaption.setVisible (showTime);
    barEditor.setVisible (! showTime);
    beatEditor.setVisible (! showTime);
    barCaption.setVisible (! showTime);
    beatCaption.setVisible (! showTime);

    if (showTime)
        applyModeColours (timeModeButton, barModeButton);
    else
        applyModeColours (barModeButton, timeModeButton);

    m_showTime = showTime;
    if (m_uiState.isValid())
        m_uiState.setProperty (showTimeKey, showTime ? 1 : 0, nullptr);
}

void TimeAndOverviewItem::setBpmMode (bool showGlobal)
{
    if (showGlobal)
        applyModeColours (globalBpmButton, localBpmButton);
    else
        applyModeColours (localBpmButton, globalBpmButton);

    m_showGlobalBpm = showGlobal;
    if (m_uiState.isValid())
        m_uiState.setProperty (showBpmKey, showGlobal, nullptr);
    // The metronome is told the same mode.
    m_metronome->setShowBpm (showGlobal);

    // Instantaneous mode, or a tempo editor being typed in, recomputes from the playhead, which in
    // global mode writes no tempo; otherwise the average is shown.
    if (! showGlobal || tempoEditor.isBeingEdited())
        updateForTime (transport.playheadTime.get());
    else
        showTempo (beats.GetAvgBpm());
}

void TimeAndOverviewItem::applyModeColours (juce::Button& chosen, juce::Button& other)
{
    // The chosen button gets the full on-screen colour, the other a 40% darker one.
    const auto onScreen = findColour (AppLookAndFeel::onDisplayScreenColourId);
    chosen.setColour (juce::TextButton::buttonOnColourId, onScreen);
    other.setColour (juce::TextButton::buttonOnColourId, onScreen.darker (0.4f));
}

void TimeAndOverviewItem::showTempo (double bpm)
{
    // Example: 120 bpm at speed 1.25 shows 150; 121 at 0.5 is 60.5, shown as 60.
    tempoEditor.setText (juce::String (roundHalfEven (bpm * (double) m_speed)), juce::dontSendNotification);
}

//==============================================================================
juce::String TimeAndOverviewItem::formatTime (double seconds)
{
    // Example: 75.4321 s gives 75432 ms and "001:15.432"; a negative time shows as its absolute
    // value.
    const auto ms = std::llabs (std::llround (std::nearbyint (1000.0 * seconds)));
    return juce::String::formatted ("%03lld:%02lld.%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
}

double TimeAndOverviewItem::parseTimeText (const juce::String& text)
{
    // Example: "1:15.5" gives 1 min, 15 s and 5 ms, so 75.005; "75" alone is 75 s and ":30" is 30
    // s.
    const auto colon = text.indexOfChar (':');
    const auto minutes = colon > 0 ? text.substring (0, colon).getIntValue() : 0;
    const auto secondsStart = colon >= 0 ? colon + 1 : 0;
    auto dot = text.indexOfChar (secondsStart, '.');
    const auto seconds = text.substring (secondsStart, dot >= 0 ? dot : text.length()).getIntValue();
    const auto milliseconds = dot >= 0 ? text.substring (dot + 1).getIntValue() : 0;
    return static_cast<float> (minutes * 60.0 + seconds + milliseconds * 0.001);
}

double TimeAndOverviewItem::timeOfBarAndBeat (const BeatsDataModel& model, int bar, int beat)
{
    const auto timings = model.GetBeatTimings();
    // No timings gives 0, and a bar not in the list gives -1.
    if (timings == nullptr || timings->empty())
        return 0.0;

    const auto& list = *timings;
    const auto start = std::find_if (list.begin(), list.end(), [bar] (const BeatTimingEntry& e) { return e.bar == bar; });
    if (start == list.end())
        return -1.0;

    const auto* timeSigs = model.GetTimeSignatureDataModel();
    // Beat 1 or below, or no time-signature model, lands on the bar's first entry.
    if (beat <= 1 || timeSigs == nullptr)
        return start->time;

    const auto next = std::find_if (start, list.end(), [bar] (const BeatTimingEntry& e) { return e.bar > bar; });
    // For the last bar the end is the final entry's time, so a last bar with one entry maps every
    // beat to its start plus 0.0001.
    const auto end = next != list.end() ? next->time : list.back().time;
    const auto n = juce::jmax (1, timeSigs->GetBeatsPerBarAt (start->time));
    const auto length = static_cast<double> (end) - static_cast<double> (start->time);
    // Example: bar starting at 10.0, next bar at 12.0, 4 beats: beat 3 gives 10.0001 + 2 * 2 / 4 =
    // 11.0001; beat 9 is clamped to 4, giving 11.5001.
    return static_cast<double> (start->time) + 0.0001 + (juce::jmin (n, beat) - 1) * length / n;
}

//==============================================================================
void TimeAndOverviewItem::updateForTime (double time)
{
    // Kept for editTimeSignature, which opens the signature at this time.
    m_lastTime = time;

    // Editors being typed in are never overwritten.
    if (! timeEditor.isBeingEdited())
        timeEditor.setText (formatTime (time), juce::dontSendNotification);

    const auto signature = beats.GetTimeSignatureAt (time);
    numeratorLabel.setText (juce::String (signature.numerator), juce::dontSendNotification);
    denominatorLabel.setText (juce::String (signature.denominator), juce::dontSendNotification);

    int bar = 0, beat = 1;
    float bpm = 0.0f;
    beats.GetBarBeatAt (bar, beat, bpm, time);

    // In instantaneous mode the tempo follows the bar's estimate; a bpm of 0 leaves it unchanged.
    if (! m_showGlobalBpm && bpm != 0.0f)
        showTempo (bpm);
    if (! barEditor.isBeingEdited())
        barEditor.setText (juce::String (bar), juce::dontSendNotification);
    if (! beatEditor.isBeingEdited())
        beatEditor.setText (juce::String (beat), juce::dontSendNotification);
}

void TimeAndOverviewItem::playheadJumped (double time) { updateForTime (time); }
void TimeAndOverviewItem::playheadTimeChanged (double time) { updateForTime (time); }

void TimeAndOverviewItem::beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool)
{
    // New timings move bars, beats and signatures, so everything is recomputed at the playhead.
    updateForTime (transport.playheadTime.get());
}

void TimeAndOverviewItem::bpmChanged (float bpm)
{
    if (! m_showGlobalBpm && bpm != 0.0f)
        showTempo (bpm);
}

void TimeAndOverviewItem::avgBpmChanged (float bpm)
{
    // The average is not written while the user types a tempo.
    if (m_showGlobalBpm && bpm != 0.0f && ! tempoEditor.isBeingEdited())
        showTempo (bpm);
}

void TimeAndOverviewItem::dspPropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != IDs::speed)
        return;

    m_speed = dsp.speed.get();
    // Any speed but exactly 1.0 shows the tempo in the playhead colour, and the shown tempo is
    // rescaled.
    tempoEditor.setColour (juce::Label::textColourId,
                           findColour (m_speed == 1.0f ? AppLookAndFeel::onDisplayScreenColourId : AppLookAndFeel::playheadColourId));
    showTempo (beats.GetAvgBpm());
}

void TimeAndOverviewItem::keyChanged (const juce::String& realKey, int, const juce::String& key)
{
    // The model reports the real key first; showKey takes the shown key first.
    showKey (key, realKey);
}

void TimeAndOverviewItem::showKey (const juce::String& key, const juce::String& realKey)
{
    keyChooser.setText (key, juce::dontSendNotification);
    // A shown key that differs from the real key gets the playhead colour.
    keyChooser.setColour (juce::ComboBox::textColourId,
                          findColour (key == realKey ? AppLookAndFeel::onDisplayScreenColourId : AppLookAndFeel::playheadColourId));
}

void TimeAndOverviewItem::keyTrainerEnabledChanged (bool enabled)
{
    // The chooser is locked while the key trainer is on.
    keyChooser.setEnabled (! enabled);
}

//==============================================================================
void TimeAndOverviewItem::labelTextChanged (juce::Label* label)
{
    double target;

    // The bar editor jumps to beat 1; the beat editor pairs its beat with the bar editor's current
    // text. Other labels, such as the time-signature numerator, cause no move.
    if (label == &timeEditor)
        target = parseTimeText (timeEditor.getText());
    else if (label == &barEditor)
        target = timeOfBarAndBeat (beats, barEditor.getText().getIntValue(), 1);
    else if (label == &beatEditor)
        target = timeOfBarAndBeat (beats, barEditor.getText().getIntValue(), beatEditor.getText().getIntValue());
    else
        return;

    transport.SetPlayheadTime (false, target);
}

void TimeAndOverviewItem::enterTempo()
{
    // Typed tempos are in shown, speed-scaled units, so dividing by m_speed gives the song's bpm:
    // 150 at speed 1.25 sets 120.
    const auto base = tempoEditor.getText().getDoubleValue() / (double) m_speed;
    const auto timings = beats.GetBeatTimings();
    // The range end is the number of timing entries minus 1, or 0 when there are none.
    const auto lastBar = timings != nullptr && ! timings->empty() ? (int) timings->size() - 1 : 0;

    beats.SetBpm (songUndoManager(), 0, lastBar, true, static_cast<float> (base));

    // If the model ended with a different average, compared exactly, the editor is reset to the
    // model's value; otherwise the typed text stays.
    if ((double) beats.GetAvgBpm() != base)
        showTempo (beats.GetAvgBpm());
}

void TimeAndOverviewItem::editTimeSignature()
{
    // Nothing happens when no waveform work area is active.
    if (auto* workArea = WaveformWorkArea::getActive())
        workArea->editTimeSignatureAt (m_lastTime);
}

void TimeAndOverviewItem::comboBoxChanged (juce::ComboBox* box)
{
    // Only user choices reach here, since the code sets the chooser's text without notification.
    if (box == &keyChooser)
        askForKey (keyChooser.getText());
}

void TimeAndOverviewItem::askForKey (juce::String key)
{
    auto* app = TheApp::getApp();
    const auto answer = app->m_alerts->ask ({ PromptService::Icon::question, "Change Key",
                                              "Would you like to change the Pitch of the AUDIO to correspond to the new key?\n\n"
                                              "Select 'No' if you want to use a different Key than Quavero chose.",
                                              { "Yes", "No", "Cancel" } });
    // Answer 0 is Yes and 1 is No; both set the key, with Yes passing true as SetKey's third
    // argument.
    if (answer == 0 || answer == 1)
    {
        chords.SetKey (key, true, answer == 0, songUndoManager());
        return;
    }

    // Nothing changed, so the chooser goes back to the key the song has.
    showKey (chords.GetKey(), chords.GetRealKey());
}

//==============================================================================
void TimeAndOverviewItem::lookAndFeelChanged()
{
    // Recolours every child from the current scheme; the constructor calls it too.
    const auto onScreen = findColour (AppLookAndFeel::onDisplayScreenColourId);
    const auto screen = findColour (AppLookAndFeel::displayScreenColourId);

    keyChooser.setColour (juce::ComboBox::textColourId, onScreen);
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::focusedOutlineColourId })
        keyChooser.setColour (id, juce::Colours::transparentBlack);

    for (auto* caption : { &timeCaption, &barCaption, &beatCaption, &timeSigCaption, &keyCaption, &bpmCaption })
        setCaptionStyle (*caption, 10.0f, onScreen, screen);
    setCaptionStyle (numeratorLabel, 15.0f, onScreen, screen);
    setCaptionStyle (denominatorLabel, 15.0f, onScreen, screen);

    for (auto* button : { &timeSigButton, &timeModeButton, &barModeButton, &globalBpmButton, &localBpmButton })
    {
        button->setColour (AppLookAndFeel::surface2ColourId, juce::Colours::transparentBlack);
        button->setColour (AppLookAndFeel::controlPrimaryColourId, onScreen);
        button->setColour (juce::TextButton::textColourOffId, onScreen);
        button->setColour (juce::TextButton::buttonOnColourId, onScreen);
    }

    // The loop gave both mode buttons the same on colour, so the current time-mode choice is
    // applied again.
    if (m_showTime)
        applyModeColours (timeModeButton, barModeButton);
    else
        applyModeColours (barModeButton, timeModeButton);
}

void TimeAndOverviewItem::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (AppLookAndFeel::displayScreenColourId));
    g.fillRoundedRectangle (bounds, 4.0f);

    g.setColour (findColour (AppLookAndFeel::timeDisplaySeparatorColourId).withAlpha ((juce::uint8) 0x33));
    // Faint vertical separators at fixed x positions that match the layout in resized.
    for (auto x : { 117, 164, 225 })
        g.fillRect (x, 0, 1, getHeight());

    g.setColour (findColour (AppLookAndFeel::onDisplayScreenColourId));
    // The fraction line between numerator (y 11 to 27) and denominator (y 30 to 46).
    g.fillRect (188, 28, 8, 1);

    g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x4c));
    g.drawRoundedRectangle (bounds, 4.0f, 2.0f);
}

void TimeAndOverviewItem::resized()
{
    // Fixed pixel layout: the time editor and the bar and beat editors share one area, with only
    // one set visible, and timeSigButton covers both signature numbers so a click on either edits
    // the signature.
    timeModeButton.setBounds (2, 2, 26, 14);
    barModeButton.setBounds (26, 2, 26, 14);
    globalBpmButton.setBounds (117, 2, 26, 14);
    localBpmButton.setBounds (140, 2, 26, 14);
    timeEditor.setBounds (2, 27, 112, 20);
    barEditor.setBounds (2, 15, 60, 40);
    beatEditor.setBounds (81, 15, 30, 40);
    tempoEditor.setBounds (122, 27, 40, 18);
    numeratorLabel.setBounds (180, 11, 24, 16);
    denominatorLabel.setBounds (180, 30, 24, 16);
    timeSigButton.setBounds (180, 11, 24, 46);
    keyChooser.setBounds (224, 11, 50, 40);
    timeCaption.setBounds (2, 50, 116, 14);
    barCaption.setBounds (2, 50, 64, 14);
    beatCaption.setBounds (80, 50, 32, 14);
    bpmCaption.setBounds (123, 50, 40, 14);
    timeSigCaption.setBounds (166, 50, 50, 14);
    keyCaption.setBounds (235, 50, 24, 14);
}
