/*
 * Edits a time-signature marker inside the marker edit window. The window offers numerator and
 * denominator boxes, a signature text value that the boxes and a label menu both write, and a
 * choice of how bars and beats are redistributed. BeginEdit takes a copy of the marker, the
 * signature in force before it and the bpm, then disables the lane. FinishEdit either takes back
 * the open step on cancel, or builds a TimeSignaturesChangeAction from the boxes, sliders and mode
 * and runs it, through the lane's undo manager when there is one. In both cases FinishEdit enables
 * the lane again. The boxes and m_signatureText feed each other: boxesChanged formats the text,
 * and its listener parses the text back into the boxes.
 */
#include "ui/tracks/TimeSigEditor.h"

#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "models/TimeSignatureDataModel.h"
#include "models/TimeSignaturesChangeAction.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/GenericMarker.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/TimeSigMarkerTrack.h"

#include <cmath>

namespace
{
// One radio group id shared by the four distribution toggles, so ticking one unticks the others.
constexpr int toggleGroup = 1234;

/** The whole number a text part stands for, or 0 when it is not one. */
int wholeNumber (const juce::String& part)
{
    const auto text = part.trim();
    // Signs, inner spaces and decimals all give 0, so "-3", "3.5" and an empty part are rejected
    // alike, while " 12 " gives 12.
    return text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getIntValue() : 0;
}

void setUpSlider (juce::Slider& slider, double low, double high, int textWidth)
{
    slider.setRange (low, high, 1.0);
    slider.setNumDecimalPlacesToDisplay (0);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textWidth, 22);
    slider.setTextBoxIsEditable (true);
}
} // namespace

TimeSigEditor::TimeSigEditor (std::shared_ptr<MarkerLabelSet> labelSet, TimeSigMarkerTrack& lane)
    : LabelTextEditor (labelSet, 1),
      m_lane (lane)
{
    // The plain text box of the base is not used here.
    getCaption().setVisible (false);
    getTextEditor().setVisible (false);
    if (auto* button = getDropDownButton())
        button->setVisible (false);

    for (int n = 1; n <= TimeSignatureDataModel::kMaxNumerator; ++n)
        m_numeratorCombo.addItem (juce::String (n), n);
    for (const auto d : TimeSignatureDataModel::kAllowedDenominators)
        m_denominatorCombo.addItem (juce::String (d), d);

    // In both boxes the id equals the shown value, so id 4 picks the entry 4 wherever it is
    // listed. A change made by the user or by applySignatureText reformats the text through
    // boxesChanged.
    for (auto* box : { &m_numeratorCombo, &m_denominatorCombo })
    {
        box->setEditableText (false);
        box->setSelectedId (4, juce::dontSendNotification);
        box->onChange = [this] { boxesChanged(); };
        addAndMakeVisible (*box);
    }

    m_numeratorCombo.setTooltip ("Modify the number of beats in a measure");
    m_denominatorCombo.setTooltip ("Modify the time value of a beat");
    // The caption sits to the left of the numerator box, in the 95 px margin that resized leaves.
    m_caption.attachToComponent (&m_numeratorCombo, true);
    addAndMakeVisible (m_caption);
    m_slashLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (m_slashLabel);

    addAndMakeVisible (m_distributionGroup);
    m_keepBarsToggle.setTooltip ("Use the existing bar lines and fit the number of beats to each bar");
    m_keepBeatsToggle.setTooltip ("Use the existing beats and adjust the bar lines fit the number of beats.");
    m_fixedBpmToggle.setTooltip ("Compute new bar lines and beats using a fixed bpm");
    m_numBarsToggle.setTooltip ("Use a specified number of bars between two time signatures. This is only enabled when "
                                "there is another time signature after this one.");

    for (auto* toggle : { &m_keepBarsToggle, &m_keepBeatsToggle, &m_fixedBpmToggle, &m_numBarsToggle })
    {
        toggle->setRadioGroupId (toggleGroup);
        toggle->addListener (this);
        m_distributionGroup.addAndMakeVisible (*toggle);
    }

    setUpSlider (m_bpmSlider, 40.0, 250.0, 34);
    setUpSlider (m_numBarsSlider, 1.0, 1000.0, 60);
    for (auto* slider : { &m_bpmSlider, &m_numBarsSlider })
    {
        slider->addListener (this);
        m_distributionGroup.addAndMakeVisible (*slider);
    }

    m_keepBeatsToggle.setToggleState (true, juce::dontSendNotification);
    m_signatureText.addListener (this);

    // The label menu button exists only with a label set, which is why resized checks for it.
    if (labelSet != nullptr)
    {
        m_dropDownButton.reset (createDropDownArrowButton());
        m_dropDownButton->setTooltip ("Select from the list of defined marker labels. When selected, the marker will be "
                                      "updated to use the select Text and Color values.");
        m_dropDownButton->onClick = [this] { showSignatureMenu(); };
        addAndMakeVisible (*m_dropDownButton);
    }
}

TimeSigEditor::~TimeSigEditor()
{
    m_signatureText.removeListener (this);
}

void TimeSigEditor::SelectAllText (bool grabFocus)
{
    // Focus goes to the numerator box because the base's text editor is hidden, so there is no
    // text to select.
    if (grabFocus && m_numeratorCombo.isShowing())
        m_numeratorCombo.grabKeyboardFocus();
}

//==============================================================================
void TimeSigEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The right edge sits inside a 10 px margin, or is 0 when the editor is 10 px wide or less.
    const auto b = w > 10 ? w - 10 : 0;

    m_numeratorCombo.setBounds (95, 5, 60, 24);
    m_slashLabel.setBounds (m_numeratorCombo.getRight(), 5, 14, 24);
    m_denominatorCombo.setBounds (m_slashLabel.getRight(), 5, 60, 24);

    if (m_dropDownButton != nullptr)
        m_dropDownButton->setBounds (b - 34, 5, 24, 24);

    // The toggles and sliders are placed in the group's coordinates, and each slider shares a row
    // with its toggle, right of the toggle's text.
    m_distributionGroup.setBounds (19, 42, b - 28, juce::jmax (0, h - 60));
    m_keepBarsToggle.setBounds (8, 30, b - 28, 24);
    m_keepBeatsToggle.setBounds (8, 54, b - 28, 24);
    m_fixedBpmToggle.setBounds (8, 78, b - 28, 24);
    m_bpmSlider.setBounds (128, 78, 60, 24);
    m_numBarsToggle.setBounds (8, 102, b - 28, 24);
    m_numBarsSlider.setBounds (152, 102, 60, 24);
}

//==============================================================================
void TimeSigEditor::boxesChanged()
{
    // A box showing no choice keeps the text as it is rather than write a signature of 0.
    const auto n = m_numeratorCombo.getSelectedId(), d = m_denominatorCombo.getSelectedId();
    if (n > 0 && d > 0)
        m_signatureText = TimeSignatureDataModel::FormatTimeSignature (n, d);
}

void TimeSigEditor::applySignatureText (const juce::String& text)
{
    const auto numeratorText = text.upToFirstOccurrenceOf ("/", false, false);
    // Without a slash, the denominator is 4: "7" reads as 7/4, "7/8" as 7/8, and "/8" as 4/8.
    const auto denominatorText = text.contains ("/") ? text.fromFirstOccurrenceOf ("/", false, false) : juce::String ("4");
    const auto n = wholeNumber (numeratorText.isEmpty() ? "4" : numeratorText);

    // A plain text that is no number (a label name) is no signature at all.
    if (n == 0 && ! text.contains ("/"))
        return;

    const auto d = wholeNumber (denominatorText.isEmpty() ? "4" : denominatorText);
    const auto& allowed = TimeSignatureDataModel::kAllowedDenominators;

    // Only what the boxes can show is taken; anything else (a label name, 0, 17, 3) keeps the choice.
    if (n >= 1 && n <= TimeSignatureDataModel::kMaxNumerator)
    {
        m_editedSig.numerator = n;
        // The notification is asynchronous, so the box's onChange later runs boxesChanged, which
        // writes the formatted text back. Reselecting an id a box already shows sends no change,
        // which ends the round trip.
        m_numeratorCombo.setSelectedId (n, juce::sendNotificationAsync);
    }

    if (std::find (allowed.begin(), allowed.end(), d) != allowed.end())
    {
        m_editedSig.denominator = d;
        m_denominatorCombo.setSelectedId (d, juce::sendNotificationAsync);
    }
}

void TimeSigEditor::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (m_signatureText))
        applySignatureText (m_signatureText.toString());
}

void TimeSigEditor::buttonClicked (juce::Button* button)
{
    // The index is cast to TimeSignaturesChangeAction::Mode in FinishEdit, in the order the
    // toggles are listed.
    if (button == &m_keepBarsToggle)
        m_distributionMode = 0;
    else if (button == &m_keepBeatsToggle)
        m_distributionMode = 1;
    else if (button == &m_fixedBpmToggle)
        m_distributionMode = 2;
    else if (button == &m_numBarsToggle)
        m_distributionMode = 3;
}

void TimeSigEditor::tick (juce::ToggleButton& toggle)
{
    // Ticking without notification does not reach buttonClicked, so the mode is set by calling it
    // directly.
    toggle.setToggleState (true, juce::dontSendNotification);
    buttonClicked (&toggle);
}

void TimeSigEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &m_bpmSlider)
    {
        // Moving the bpm slider to the lane's current bpm, compared as rounded values, leaves the
        // mode alone; any other value selects the fixed-bpm mode.
        if (juce::roundToInt (m_bpmSlider.getValue()) != juce::roundToInt (m_lane.getBeatsModel().GetBpm()))
            tick (m_fixedBpmToggle);
    }
    else if (slider == &m_numBarsSlider)
    {
        tick (m_numBarsToggle);
    }
}

//==============================================================================
void TimeSigEditor::BeginEdit (MarkerEditControl& control, const std::vector<GenericMarker*>& markers, int editFlags)
{
    m_control = &control;
    control.setValuesHandledByEditor();
    // Positive flags mean the marker was just added by the lane; FinishEdit then replaces it
    // rather than changing it.
    m_isAdding = editFlags > 0;
    // The lane stays disabled until FinishEdit, whether the edit is cancelled or committed.
    m_lane.setEnabled (false);

    if (markers.empty())
        return;

    m_editedMarker = markers.front();
    // The copy is detached from the live marker, so later changes to that marker do not alter the
    // start time and colour FinishEdit reads.
    m_markerCopy = juce::ValueTree (IDs::Marker);
    m_markerCopy.copyPropertiesFrom (m_editedMarker->state, nullptr);

    m_editedSig = TimeSignatureDataModel::ParseMarker (m_markerCopy);
    const auto t = (double) m_markerCopy[IDs::startTime];
    auto& model = m_lane.getTimeSignatureModel();

    if (m_isAdding)
    {
        // A new marker's previous state is the signature in force 0.09 s before it, moved to the
        // new start. An existing marker's previous state is the signature in force at its own
        // start.
        m_previousSig = model.GetTimeSignatureAt (t - 0.09);
        m_previousSig.startTime = t;
    }
    else
    {
        m_previousSig = model.GetTimeSignatureAt (t);
    }

    m_numeratorCombo.setSelectedId (m_editedSig.numerator, juce::dontSendNotification);
    m_denominatorCombo.setSelectedId (m_editedSig.denominator, juce::dontSendNotification);

    int bar = 0, beat = 0;
    float bpm = 0.0f;
    m_lane.getBeatsModel().GetBarBeatAt (bar, beat, bpm, t);
    m_bpmSlider.setValue (bpm, juce::dontSendNotification);
    m_numBarsSlider.setValue (s_lastNumBars, juce::dontSendNotification);

    // Every edit starts in keep-beats mode, whatever was ticked in an earlier edit.
    tick (m_keepBeatsToggle);
}

bool TimeSigEditor::FinishEdit (bool cancelled)
{
    auto* um = m_lane.getUndoManager();

    if (cancelled)
    {
        // Takes back everything of the open step, a signature just added included.
        if (um != nullptr)
            um->undoCurrentTransactionOnly();
        else if (m_isAdding)
            removeAddedMarker();
    }
    else if (m_markerCopy.isValid())
    {
        // The boxes always hold a listed choice; should one be empty, the marker's own value stands.
        const auto n = m_numeratorCombo.getSelectedId() > 0 ? m_numeratorCombo.getSelectedId() : m_editedSig.numerator;
        const auto d = m_denominatorCombo.getSelectedId() > 0 ? m_denominatorCombo.getSelectedId() : m_editedSig.denominator;
        const auto bpm = m_bpmSlider.getValue();
        const auto bars = juce::roundToInt (m_numBarsSlider.getValue());
        s_lastNumBars = bars;

        auto record = TimeSignatureDataModel::ParseMarker (m_markerCopy);
        record.numerator = n;
        record.denominator = d;

        const auto colourText = m_control != nullptr ? m_control->getColourValue().toString() : juce::String();
        const auto colour = colourText.isNotEmpty() ? juce::Colour ((juce::uint32) colourText.getHexValue32())
                                                    : (m_control != nullptr ? m_control->getInitialColour()
                                                                            : juce::Colour ((juce::uint32) m_markerCopy[IDs::markerColor].toString().getHexValue32()));
        auto& model = m_lane.getTimeSignatureModel();
        auto& beatsModel = m_lane.getBeatsModel();
        const auto colourVar = juce::VariantConverter<juce::Colour>::toVar (colour);

        if (m_isAdding)
        {
            // The plain marker of the lane's add goes first (with the bar line it brought), so that the
            // new signature's own bar line is judged against the song's grid.
            if (um != nullptr)
                um->undoCurrentTransactionOnly();
            else
                removeAddedMarker();
        }

        if (const auto beats = beatsModel.GetBeatTimings(); ! beats->empty())
        {
            const auto e = TimeSigMarkerTrack::nearestBarStart (*beats, record.startTime);
            // addedBar records that no bar starts within 0.1 s of the signature. A signature at
            // 12.05 s with the nearest bar at 12.0 s gives false; one at 12.2 s gives true.
            record.addedBar = std::abs ((double) (*beats)[(size_t) e].time - record.startTime) >= 0.1;

            // A new signature takes the number of the bar that starts at or before it.
            if (m_isAdding)
                record.barNumber = (*beats)[(size_t) TimeSigMarkerTrack::barStartAtOrBefore (*beats, record.startTime)].bar;
        }
        else
        {
            record.addedBar = false;
        }

        const char* transactionName = m_isAdding ? "Add Time Signature" : "Change Time Signature";

        if (um != nullptr)
            um->beginNewTransaction (transactionName);

        if (m_isAdding)
        {
            // GetIndexAt may give the signature in force before the new time. If that one starts
            // at least markerTolerance earlier, the new marker is inserted after it.
            auto index = model.GetIndexAt (record.startTime);
            if (const auto at = model.GetTree().getChild (index);
                at.isValid() && (double) at[IDs::startTime] <= record.startTime - TimeSignatureDataModel::markerTolerance)
                ++index;

            // Inserted without the flag: the change below sets it together with the bar line, so that
            // undoing the two takes away no bar line the song had before.
            auto plain = record;
            plain.addedBar = false;
            auto tree = TimeSignatureDataModel::CreateMarker (plain);
            tree.setProperty (IDs::markerColor, colourVar, nullptr);
            auto parent = model.GetTree();
            // The index is clamped to the child range, so an index past the end appends.
            parent.addChild (tree, juce::jlimit (0, parent.getNumChildren(), index), um);
            model.NotifyChanged();
        }
        else if (m_editedMarker != nullptr && m_editedMarker->state.isValid())
        {
            // Only the colour is set directly on an existing marker; the numerator and denominator
            // reach the model only through record, which goes to the action below.
            m_editedMarker->state.setProperty (IDs::markerColor, colourVar, um);
        }

        // The index is looked up after any insertion, so for a new signature it points at the
        // marker just inserted.
        auto action = std::make_unique<TimeSignaturesChangeAction> (
            beatsModel, model, model.GetIndexAt (record.startTime), (TimeSignaturesChangeAction::Mode) m_distributionMode,
            m_previousSig, record, bpm, bars);

        if (um != nullptr)
        {
            // The undo manager takes ownership of the action whatever perform returns. The name is
            // set only on success, and the following beginNewTransaction closes the step.
            if (um->perform (action.release()))
                um->setCurrentTransactionName (transactionName);
            um->beginNewTransaction();
        }
        else
        {
            // Without an undo manager, the action runs directly and is freed when it goes out of
            // scope.
            action->perform();
        }
    }

    // This is reached on cancel as well as on commit, and undoes the disabling done in BeginEdit.
    m_lane.setEnabled (true);
    return true;
}

void TimeSigEditor::removeAddedMarker()
{
    // Nothing happens if the marker is already gone from the lane. The pointer is cleared even
    // when the lane refuses the deletion.
    if (m_editedMarker == nullptr || m_lane.indexOf (m_editedMarker) < 0)
        return;

    if (m_lane.canDeleteMarker (m_editedMarker))
        m_lane.removeMarker (m_editedMarker);
    m_editedMarker = nullptr;
}

//==============================================================================
void TimeSigEditor::showSignatureMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (m_dropDownButton.get());
    // This lambda captures nothing, so + turns it into a function pointer. forComponent passes the
    // editor back through it, or null if the editor has been deleted.
    const auto onResult = [] (int id, TimeSigEditor* editor)
    {
        if (editor != nullptr)
            editor->labelMenuResult (id);
    };
    buildLabelMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (+onResult, this));
}

void TimeSigEditor::labelMenuResult (int id)
{
    const auto& labels = m_lane.getLabelSet();

    // Ids start at 1, and 0 means the menu was dismissed.
    if (id <= 0 || labels == nullptr)
        return;

    // Read again: the scheme may have changed while the menu was open.
    const auto names = labels->GetLabelNames (true);
    const auto colours = labels->GetColours();

    // An id past either list, for example after the scheme shrank, is ignored.
    if ((size_t) id > names.size() || (size_t) id > colours.size())
        return;

    // The name goes through m_signatureText, so a label such as "3/4" sets the boxes, while a
    // plain name like "Verse" leaves them unchanged; the colour is applied in every case.
    const auto name = names[(size_t) id - 1].trim();

    // A bracketed name stands for no text: only the colour is taken.
    if (! (name.startsWith ("<") && name.endsWith (">")))
        m_signatureText = name;

    if (m_control != nullptr)
        m_control->SetColourFromLabel ((int) colours[(size_t) id - 1].getARGB());
}
