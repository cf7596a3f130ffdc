/*
 * Builds the dialog that rewrites the bars of the loop region, either by spreading a chosen number
 * of equal bars over it or by giving it one fixed tempo. openWindow reads the bar count remembered
 * from the last OK, the tempo at the loop start and the song's average tempo, then builds the
 * content and wraps it in a fixed-size, always-on-top window. OK, Cancel and the window's close
 * button all go through m_onClose. Only OK applies the edit, through applyToLoopRegion, which may
 * refuse it; in every case onFinished is then posted to the message queue.
 */
#include "ui/tracks/BarEditorInLoopRegion.h"

#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"

#include <cmath>

namespace
{
/** The window: its close button cancels the editor. */
class BarEditorDialogWindow : public juce::DocumentWindow
{
public:
    BarEditorDialogWindow (BarEditorInLoopRegion* content, juce::Colour background)
        : juce::DocumentWindow ("Modify Bars in Region", background, juce::DocumentWindow::closeButton),
          m_content (*content)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (content, true);
        // The window is 4 pixels wider and 28 taller than the content, for its frame and title
        // bar; equal resize limits hold it at that size.
        const auto w = content->getWidth() + 4, h = content->getHeight() + 28;
        setResizable (false, false);
        setResizeLimits (w, h, w, h);
        setAlwaysOnTop (true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    // The title bar's close button counts as Cancel.
    void closeButtonPressed() override
    {
        if (m_content.m_onClose)
            m_content.m_onClose (true);
    }

private:
    BarEditorInLoopRegion& m_content;
};

// Inc/dec buttons with whole-number steps from low to high; boxWidth sizes the text box on their
// left.
void configureSlider (juce::Slider& slider, double low, double high, int boxWidth)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, boxWidth, 22);
    slider.setRange (low, high, 1.0);
}
} // namespace

BarEditorInLoopRegion::BarEditorInLoopRegion (int barCount, float bpm, float songAverageBpm)
    : m_songAverageBpm (songAverageBpm)
{
    addAndMakeVisible (m_group);
    // Both toggles share one radio group, so choosing one clears the other; bar count is the
    // initial mode.
    m_useFixedBpm.setRadioGroupId (1234);
    m_useFixedBpm.setTooltip ("Compute new bar lines and beats using a fixed bpm");
    m_useBarCount.setRadioGroupId (1234);
    m_useBarCount.setTooltip ("Use a specified number of bars between two time signatures. This is only enabled when there is another time signature after this one.");
    m_useBarCount.setToggleState (true, juce::dontSendNotification);
    configureSlider (m_bpmSlider, 40.0, 250.0, 34);
    configureSlider (m_barCountSlider, 1.0, 1000.0, 60);
    m_barCountSlider.setValue (barCount, juce::dontSendNotification);
    // The cast drops the fraction: a tempo of 119.7 starts the slider at 119.
    m_bpmSlider.setValue ((int) bpm, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &m_useFixedBpm, &m_bpmSlider, &m_useBarCount, &m_barCountSlider })
        m_group.addAndMakeVisible (c);

    addAndMakeVisible (m_okButton);
    addAndMakeVisible (m_cancelButton);
    m_bpmSlider.addListener (this);
    m_barCountSlider.addListener (this);

    m_okButton.onClick = [this]
    {
        // Stored before closing so that the next dialog opens with this bar count; Cancel leaves
        // it unchanged.
        rememberedBarCount = juce::roundToInt (m_barCountSlider.getValue());
        if (m_onClose)
            m_onClose (false);
    };
    m_cancelButton.onClick = [this] { if (m_onClose) m_onClose (true); };
    setSize (250, 135);
}

void BarEditorInLoopRegion::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &m_bpmSlider)
    {
        // Only moving the tempo away from the song's rounded average selects fixed-tempo mode:
        // with an average of 119.6, a value of 120 leaves the toggles alone while 121 switches.
        if (m_bpmSlider.getValue() != (double) std::round (m_songAverageBpm))
            m_useFixedBpm.setToggleState (true, juce::dontSendNotification);
    }
    else if (slider == &m_barCountSlider)
    {
        m_useBarCount.setToggleState (true, juce::dontSendNotification);
    }
}

void BarEditorInLoopRegion::resized()
{
    const auto a = juce::jmax (getWidth() - 10, 0);
    auto c = juce::jmax (getHeight() - 10, 0);

    if (m_okButton.isVisible())
    {
        // With the default 250 x 135 size: a = 240, c = 125, bw = 70, rest = 170 and bh = 45. The
        // buttons sit at y = 95 with height 30, Cancel at x = 175 and OK at x = 95, both 70 wide.
        // The group keeps the remaining 80 pixels of height.
        const auto bw = juce::jmin (a, 70), rest = a - bw, bh = juce::jmin (c, 45);
        c -= bh;
        const auto by = c + 15, buttonHeight = juce::jmax (bh - 15, 0);
        m_cancelButton.setBounds (rest + 5, by, bw, buttonHeight);
        m_okButton.setBounds (rest - juce::jmin (rest, 80) + 5, by, juce::jmax (juce::jmin (rest, 80), 10) - 10, buttonHeight);
    }

    m_group.setBounds (5, 5, a, c);
    m_useBarCount.setBounds (10, 10, 144, 24);
    m_barCountSlider.setBounds (154, 10, 60, 24);
    m_useFixedBpm.setBounds (10, 39, 144, 24);
    m_bpmSlider.setBounds (154, 39, 60, 24);
}

bool BarEditorInLoopRegion::applyToLoopRegion (TransportModel& transport, BeatsDataModel& beats, juce::UndoManager* undoManager,
                                               bool useBarCount, int barCount, float bpm)
{
    const auto loop = transport.loopRegion.get();
    const auto start = (double) loop.getStart();
    // jmax keeps end at or after start, so a reversed region becomes an empty one.
    const auto end = (double) juce::jmax (loop.getEnd(), loop.getStart());

    if (const auto* signatures = beats.GetTimeSignatureDataModel())
    {
        const auto i = signatures->GetIndexAt (start), j = signatures->GetIndexAt (end);

        // Refuses a region that crosses more than one time signature. The end must fall in the
        // start's signature, or in the next one only when it lies within 1e-5 of where the start's
        // signature ends.
        if ((j != i && j != i + 1) || (j == i + 1 && std::abs (end - signatures->GetEndTimeAt (start)) >= 1e-5))
            return false;
    }

    if (undoManager != nullptr)
        undoManager->beginNewTransaction ("Modify Bars in Loop Region");

    if (useBarCount)
        beats.InsertEqualBars (barCount, undoManager, true, start, end);
    else
        beats.SetTempoForRange (undoManager, true, start, end, bpm);

    // Starting an empty transaction closes this edit, so the next change becomes a separate undo
    // step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction ({});

    return true;
}

std::unique_ptr<juce::Component> BarEditorInLoopRegion::openWindow (juce::Component& owner, TransportModel& transport, BeatsDataModel& beats,
                                                                    juce::UndoManager* undoManager, std::function<void()> onFinished)
{
    int bar = 0, beat = 0;
    float localBpm = 120.0f;
    beats.GetBarBeatAt (bar, beat, localBpm, transport.loopRegion.get().getStart());

    auto* content = new BarEditorInLoopRegion (rememberedBarCount, localBpm, beats.GetAvgBpm());
    // The models are captured by reference, so they must outlive the window; the choices are read
    // from the content, which the window owns.
    content->m_onClose = [&transport, &beats, undoManager, content, onFinished] (bool cancelled)
    {
        if (! cancelled
            && ! applyToLoopRegion (transport, beats, undoManager, content->m_useBarCount.getToggleState(),
                                    juce::roundToInt (content->m_barCountSlider.getValue()), (float) content->m_bpmSlider.getValue()))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Modify Bars in Region", refusalText);

        // The window goes once this call has returned.
        juce::MessageManager::callAsync (onFinished);
    };

    // The window takes ownership of the content.
    return std::make_unique<BarEditorDialogWindow> (content, owner.findColour (AppLookAndFeel::surface2ColourId));
}
