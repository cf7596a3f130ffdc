/*
 * Configures a 0.1 to 2.0 horizontal slider whose value box is hidden, faded in on mouse enter and
 * out on exit, and placed by paint centred above the thumb that AppLookAndFeel recorded. mouseDown
 * notes where the press landed, and snapValue uses it to snap absolute drags to tenths.
 */
#include "ui/main/TempoSlider.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
constexpr int fadeMilliseconds = 200;
}

TempoSlider::TempoSlider (const juce::Value& valueToReferTo)
    : SliderOscSender ("speed")
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, 30, 20);
    setRange (0.1, 2.0, 0.01);
    setSkewFactor (1.0);
    setNumDecimalPlacesToDisplay (2);
    // Alt with a double-click resets the speed to 1.0.
    setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    getValueObject().referTo (valueToReferTo);

    // Child 0 is taken as the value box; with no child, the fade and placement code is skipped.
    m_valueBox = getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
    if (m_valueBox != nullptr)
        m_valueBox->setVisible (false);
}

TempoSlider::~TempoSlider() = default;

double TempoSlider::snapToTenths (double value, double minimum, int pressY, int trackY, bool pressOnThumb)
{
    // Trace: trackY 30 and pressY 31 leave the value; pressY 32 with value 1.37 and minimum 0.1
    // gives (int) 13.2 = 13, so 1.4.
    if (pressOnThumb || pressY - 2 < trackY)
        return value;

    return (int) ((value - minimum) * 10.0 + 0.5) * 0.1 + minimum;
}

void TempoSlider::mouseEnter (const juce::MouseEvent& e)
{
    SliderOscSender::mouseEnter (e);
    // No new fade starts when the box is already fully shown.
    if (m_valueBox != nullptr && ! (m_valueBox->isVisible() && m_valueBox->getAlpha() >= 1.0f))
        juce::Desktop::getInstance().getAnimator().fadeIn (m_valueBox, fadeMilliseconds);
}

void TempoSlider::mouseExit (const juce::MouseEvent& e)
{
    SliderOscSender::mouseExit (e);

    // Moving onto the value box itself counts as leaving the slider; the box stays then, and while
    // the user types into it.
    if (m_valueBox == nullptr || m_valueBox->hasKeyboardFocus (true) || isMouseOver (true))
        return;

    juce::Desktop::getInstance().getAnimator().fadeOut (m_valueBox, fadeMilliseconds);
}

void TempoSlider::mouseDown (const juce::MouseEvent& e)
{
    // Stored before the base handles the press so any snapValue it triggers sees this press.
    m_pressPosition = e.getPosition();
    m_pressOnThumb = m_thumbBounds.contains (e.position);
    SliderOscSender::mouseDown (e);
}

void TempoSlider::mouseUp (const juce::MouseEvent& e)
{
    m_pressOnThumb = false;
    SliderOscSender::mouseUp (e);
}

void TempoSlider::lookAndFeelChanged()
{
    SliderOscSender::lookAndFeelChanged();

    const bool wasShown = m_valueBox != nullptr && m_valueBox->isVisible();
    // A new look-and-feel may replace the value box, so it is fetched again and keeps the old
    // box's visibility.
    m_valueBox = getNumChildComponents() > 0 ? getChildComponent (0) : nullptr;
    m_thumbBounds = {}; // places the new box at the next paint
    if (m_valueBox != nullptr)
        m_valueBox->setVisible (wasShown);
}

void TempoSlider::paint (juce::Graphics& g)
{
    SliderOscSender::paint (g);

    // The look-and-feel records the thumb of the slider it drew last, which is this one.
    auto* lnf = dynamic_cast<AppLookAndFeel*> (&getLookAndFeel());
    if (lnf == nullptr || lnf->m_lastTempoThumbBounds == m_thumbBounds)
        return;

    m_thumbBounds = lnf->m_lastTempoThumbBounds;
    // Example: thumb x 100, width 10, y 40 and a 30 x 20 box give top-left (90, 20).
    if (m_valueBox != nullptr)
        m_valueBox->setTopLeftPosition ((int) (m_thumbBounds.getX() + 0.5f * m_thumbBounds.getWidth() - (float) m_valueBox->getWidth() / 2.0f),
                                        (int) (m_thumbBounds.getY() - (float) m_valueBox->getHeight()));
}

double TempoSlider::snapValue (double attemptedValue, DragMode mode)
{
    const auto* lnf = dynamic_cast<AppLookAndFeel*> (&getLookAndFeel());
    // Only absolute drags snap; without AppLookAndFeel there is no track position to compare.
    if (mode != absoluteDrag || lnf == nullptr)
        return attemptedValue;

    return snapToTenths (attemptedValue, getMinimum(), m_pressPosition.y, lnf->m_lastTempoTrackY, m_pressOnThumb);
}
