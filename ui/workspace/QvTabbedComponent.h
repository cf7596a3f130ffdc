#pragma once

#include "ui/main/MainCommandIDs.h"
#include "ui/main/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A tabbed component with the tabs on top and, at the right end of the tab row, the button that shows or
    hides the on-screen piano. */
class QvTabbedComponent : public juce::TabbedComponent
{
public:
    QvTabbedComponent();
    ~QvTabbedComponent() override;

    /** Shows the button only while more than 43 pixels remain right of the last tab. */
    void placePianoToggle();

    std::unique_ptr<SvgButton> pianoToggle;

    static constexpr juce::CommandID toggleOnscreenPianoCommand = MainCommandIDs::toggleOnscreenPiano;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvTabbedComponent)
};
