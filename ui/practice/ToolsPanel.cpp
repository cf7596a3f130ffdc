/*
 * Builds the practice tools strip: the speed, loop, phrase and key trainer, metronome, pitch and
 * volume panels inside a horizontally scrolling viewport, with a controller wired to them. The
 * constructor binds sliders and faders to model properties and creates the controller last, once
 * every panel it points to exists. resized lays the main panels out in one row, stacks pitch and
 * key trainer under their neighbours, and sizes the content to the rightmost edge so narrow
 * windows scroll.
 */
#include "ui/practice/ToolsPanel.h"

#include "app/TheApp.h"
#include "document/PianoBarDataModel.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/LayoutComponentsInRow.h"

namespace
{
constexpr int maxGap = 30;
constexpr int speedWidth = 290, loopWidth = 210, phraseWidth = 220, metronomeWidth = 180, volumeWidth = 135;
constexpr int speedHeight = 95, pitchTop = 100, pitchHeight = 120;
constexpr int phraseHeight = 142, keyTop = 147, keyHeight = 73;

TheApp& app()
{
    auto* theApp = TheApp::getApp();
    // Without a running app the thrown value is the store's not-found text.
    if (theApp == nullptr)
        throw DataModelStore::notFoundText;
    return *theApp;
}

/** A value of the model's tree for a slider. A property still at its default is absent from the tree,
    which a slider would read as 0, so it is written first. */
template <typename Type>
juce::Value boundValue (juce::CachedValue<Type>& cached)
{
    // E.g. a speed still at its default: assigning get() writes that default into the tree, so the
    // bound slider shows it rather than 0.
    cached = cached.get();
    return cached.getPropertyAsValue();
}
} // namespace

ToolsPanel::ToolsPanel (DspDataModel& dsp, MetronomeDataModel& metronome, TransportModel& transport,
                        PhraseTrainerDataModel& phraseTrainer, KeyTrainerDataModel& keyTrainer, ChordsDataModel& chords)
    : m_metronome (metronome, transport),
      m_loopControl (phraseTrainer, transport, &app().m_commandManager),
      m_phraseTrainer (TheApp::model<BeatsDataModel> ("Bars"), phraseTrainer, transport),
      m_keyTrainer (keyTrainer, transport)
{
    setName ("ToolsPanel");
    m_speedGroup.setTextLabelPosition (juce::Justification::centred);
    m_volumeGroup.setTextLabelPosition (juce::Justification::centred);
    m_metronome.setSize (180, 220);
    m_keyTrainer.setSize (220, 100);

    m_viewport = std::make_unique<juce::Viewport>();
    m_content = std::make_unique<juce::Component>();
    m_viewport->setScrollBarThickness (7);
    // Only the horizontal scrollbar is shown; the row never scrolls vertically.
    m_viewport->setScrollBarsShown (false, true);
    // The viewport does not own the content; the unique_ptr does.
    m_viewport->setViewedComponent (m_content.get(), false);
    addAndMakeVisible (*m_viewport);
    for (juce::Component* c : { (juce::Component*) &m_metronome, (juce::Component*) &m_loopControl,
                                (juce::Component*) &m_phraseTrainer, (juce::Component*) &m_keyTrainer,
                                (juce::Component*) &m_speedGroup })
        m_content->addAndMakeVisible (c);

    m_speedSlider = std::make_unique<TempoSlider> (boundValue (dsp.speed));
    m_speedGroup.setBounds (0, 8, 290, 70);
    m_speedGroup.addAndMakeVisible (*m_speedSlider);

    m_pitchPanel = std::make_unique<PitchModifyComponent> (dsp, chords);
    m_content->addAndMakeVisible (*m_pitchPanel);
    m_content->addAndMakeVisible (m_volumeGroup);

    buildVolumeGroup (dsp, metronome);

    // Created after every panel it receives exists; the store is passed but not kept.
    m_controller = std::make_unique<PlayroomController> (&m_loopControl, &m_phraseTrainer, &m_keyTrainer, m_speedSlider.get(),
                                                         m_pitchPanel.get(), phraseTrainer, keyTrainer, transport,
                                                         app().m_models);
    setSize (600, 400);
}

void ToolsPanel::buildVolumeGroup (DspDataModel& dsp, MetronomeDataModel& metronome)
{
    m_songVolume = std::make_unique<VolumeFader> ("songVolume");
    m_metronomeVolume = std::make_unique<VolumeFader> ("metroVolume");
    m_keyboardVolume = std::make_unique<VolumeFader> ("keybdVolume");
    m_songVolume->getValueObject().referTo (boundValue (dsp.songVolume));
    m_metronomeVolume->getValueObject().referTo (boundValue (metronome.m_volume));
    m_keyboardVolume->getValueObject().referTo (boundValue (TheApp::model<PianoBarDataModel> ("PianoBar").m_volume));

    m_pan = std::make_unique<SliderOscSender> ("pan");
    m_pan->setSliderStyle (juce::Slider::LinearHorizontal);
    m_pan->setRange (-1.0, 1.0, 0.01);
    m_pan->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Alt double-click returns the pan to the centre.
    m_pan->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // The popup value shows while dragging and hides after 2000 ms.
    m_pan->setPopupDisplayEnabled (true, true, nullptr, 2000);
    m_pan->getValueObject().referTo (boundValue (dsp.isoPan));

    m_volumeGroup.setBounds (0, 8, 125, 212);
    int x = 5;
    for (auto* fader : { m_songVolume.get(), m_metronomeVolume.get(), m_keyboardVolume.get() })
    {
        fader->setBounds (x, 50, 35, 130);
        m_volumeGroup.addAndMakeVisible (*fader);
        x += 40;
    }
    m_pan->setBounds (48, 190, 67, 20);
    m_volumeGroup.addAndMakeVisible (*m_pan);

    attachCaptionLabel (m_songCaption, m_songVolume.get(), false);
    attachCaptionLabel (m_metroCaption, m_metronomeVolume.get(), false);
    attachCaptionLabel (m_keybdCaption, m_keyboardVolume.get(), false);
    attachCaptionLabel (m_panCaption, m_pan.get(), true);

    // A caption is as wide as its fader; "metro" and "keybd" squeeze in rather than lose letters.
    for (auto* caption : { &m_songCaption, &m_metroCaption, &m_keybdCaption })
        caption->setMinimumHorizontalScale (0.5f);
}

ToolsPanel::~ToolsPanel()
{
    // The content is detached before the members go, and the controller is reset first because the
    // panel callbacks it installed capture it.
    m_viewport->setViewedComponent (nullptr, false);
    m_controller.reset();
}

void ToolsPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface0ColourId));
}

void ToolsPanel::resized()
{
    const auto width = getWidth();
    m_viewport->setBounds (0, 0, width, rowHeight);

    const std::vector<juce::Component*> row { &m_speedGroup, &m_loopControl, &m_phraseTrainer, &m_metronome, &m_volumeGroup };
    // The five row panels get their preferred widths with gaps of at most 30; the pitch panel and
    // key trainer are placed under them below.
    layoutComponentsInRow (width, rowHeight, row, { speedWidth, loopWidth, phraseWidth, metronomeWidth, volumeWidth }, maxGap, 1.0f);

    m_speedGroup.setSize (m_speedGroup.getWidth(), speedHeight);
    // The slider spans the group, inside its frame.
    m_speedSlider->setBounds (2, 25, m_speedGroup.getWidth() - 4, 55);
    // The pitch panel sits under the speed group at the same x and width.
    m_pitchPanel->setBounds (m_speedGroup.getX(), pitchTop, m_speedGroup.getWidth(), pitchHeight);

    m_phraseTrainer.setSize (m_phraseTrainer.getWidth(), phraseHeight);
    // The key trainer fills the space under the phrase trainer, 142 high plus a 5 gap to 147.
    m_keyTrainer.setBounds (m_phraseTrainer.getX(), keyTop, m_phraseTrainer.getWidth(), keyHeight);

    const auto volumeTop = std::min (m_volumeGroup.getY(), rowHeight);
    // The volume group stretches from its top to the row height; a top below the row clamps the
    // height to 0.
    m_volumeGroup.setBounds (m_volumeGroup.getX(), volumeTop, m_volumeGroup.getWidth(), std::max (rowHeight - volumeTop, 0));

    int right = 0;
    for (auto* c : row)
        right = std::max (right, c->getRight());
    // The content is as wide as the rightmost panel, so the viewport scrolls once the panel is
    // narrower than the row.
    m_content->setBounds (m_content->getX(), m_content->getY(), right, getHeight());
}
