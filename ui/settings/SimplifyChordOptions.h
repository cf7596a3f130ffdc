#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DialogPanelWithOkClose;

namespace Chords
{
/** How far chord labels are simplified; a higher level keeps more of the chord. */
enum SimplifyChordsTo : int
{
    majorMinor = 0,
    triads = 1,
    sevenths = 2,
    all = 3
};
} // namespace Chords

/** The options of the simplify-chords command: the level to simplify to and whether a bass other than
    the root is shown. The apply button reads "Re-analyze" when the choice asks for more detail than
    the chords were opened with, since only a new analysis can add it. Message thread only. */
class SimplifyChordOptions : public juce::Component,
                             private juce::Button::Listener
{
public:
    /** Receives 1 for the apply button and 0 otherwise, with the level and show-bass chosen. */
    using Callback = std::function<void (int result, Chords::SimplifyChordsTo level, bool showBass)>;

    /** Shows the dialog modally, centred on the main window, and returns it at once; the callback
        runs once, when it closes. */
    static juce::DialogWindow* ShowDialog (Chords::SimplifyChordsTo level, bool showBass, Callback callback);

    SimplifyChordOptions (Chords::SimplifyChordsTo level, bool showBass);
    ~SimplifyChordOptions() override;

    /** "Re-analyze" when more detail is asked for than at the start, else "Simplify All". */
    void updateApplyButtonText();

    /** The level of the first choice that is on; the level opened with when none is. */
    Chords::SimplifyChordsTo getSelectedLevel() const;
    bool getShowBass() const { return m_showBassToggle.getToggleState(); }

    juce::ToggleButton& getChoice (int level) const { return *m_choices.getUnchecked (level); }
    juce::ToggleButton& getShowBassToggle() noexcept { return m_showBassToggle; }
    DialogPanelWithOkClose* getDialogPanel() const noexcept { return m_dialogPanel; }

    static constexpr int numLevels = 4;

private:
    void buttonClicked (juce::Button* button) override;

    Chords::SimplifyChordsTo m_initialLevel;
    bool m_initialShowBass;
    int m_chosenLevel = 0;
    juce::GroupComponent m_group { "grp", "Simplify chords to" };
    juce::OwnedArray<juce::ToggleButton> m_choices;
    juce::ToggleButton m_showBassToggle { "Show bass (when not equal to root)" };
    DialogPanelWithOkClose* m_dialogPanel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimplifyChordOptions)
};
