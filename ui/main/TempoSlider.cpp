#include "ui/main/TempoSlider.h"

#include "ui/look/AppLookAndFeel.h"

TempoSlider::TempoSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxAbove)
{
}

double TempoSlider::snapToTenths (double value, double minimum, int pointerY, int trackY, bool noSnapping)
{
    if (noSnapping || pointerY < trackY + 2)
        return value;

    return std::trunc ((value - minimum) * 10.0 + 0.5) * 0.1 + minimum;
}

void TempoSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    auto* lnf = dynamic_cast<AppLookAndFeel*> (&getLookAndFeel());
    if (lnf == nullptr || lnf->m_lastTempoThumbBounds == m_lastThumbBounds)
        return;

    m_lastThumbBounds = lnf->m_lastTempoThumbBounds;

    // The value display rides above the thumb.
    for (auto* child : getChildren())
        if (auto* display = dynamic_cast<juce::Label*> (child))
            display->setTopLeftPosition ((int) (m_lastThumbBounds.getX() + m_lastThumbBounds.getWidth() / 2 - (float) display->getWidth() / 2),
                                         (int) m_lastThumbBounds.getY() - display->getHeight());
}

void TempoSlider::mouseDown (const juce::MouseEvent& e)
{
    m_lastPointerY = e.y;
    juce::Slider::mouseDown (e);
}

void TempoSlider::mouseDrag (const juce::MouseEvent& e)
{
    m_lastPointerY = e.y;
    juce::Slider::mouseDrag (e);
}

double TempoSlider::snapValue (double attemptedValue, DragMode mode)
{
    const auto* lnf = dynamic_cast<AppLookAndFeel*> (&getLookAndFeel());
    if (mode != absoluteDrag || lnf == nullptr)
        return attemptedValue;

    return snapToTenths (attemptedValue, getMinimum(), m_lastPointerY, lnf->m_lastTempoTrackY, m_noSnapping);
}
