#pragma once

#include "document/KeyTrainerDataModel.h"
#include "models/TransportModel.h"
#include "ui/main/SvgButton.h"

#include <functional>
#include <memory>

/** The key trainer's panel: on/off, the key sequence, Reset, setup (the settings dialog) and
    Prev / Next Key for the practice controller. Enabled only while the transport loops a song with
    a key. Message thread only. */
class KeyTrainerComponent : public juce::Component,
                            public TransportModel::Listener,
                            public KeyTrainerDataModel::Listener
{
public:
    KeyTrainerComponent (KeyTrainerDataModel& model, TransportModel& transport);
    ~KeyTrainerComponent() override;

    std::function<void()> onReset;
    std::function<void (int)> onStep;

    /** Opens "Key Trainer Settings" while the song has a key; returns the dialog window or null. */
    juce::DialogWindow* showDialog();

    /** Stores what the settings dialog returned; only OK (1) writes anything. */
    void applyDialogResult (int result, int keyRepeats, int sequenceRepeats, const juce::String& sequence, int preset);

    juce::Button& getPowerButton() noexcept { return *m_power; }
    juce::Label& getSequenceLabel() noexcept { return m_sequenceLabel; }
    juce::TextButton& getResetButton() noexcept { return m_reset; }
    juce::TextButton& getSetupButton() noexcept { return m_setup; }
    juce::TextButton& getPrevButton() noexcept { return m_prev; }
    juce::TextButton& getNextButton() noexcept { return m_next; }

    void loopingChanged (bool isLooping) override;
    void songKeyChanged (const juce::String& songKey) override;
    void keyTrainerEnabledChanged (bool enabled) override;
    void keyTrainerPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    bool songHasKey() const;
    void updateEnablement();

    KeyTrainerDataModel& m_model;
    TransportModel& m_transport;
    juce::GroupComponent m_group { "new group", "Key Trainer" };
    std::unique_ptr<SvgButton> m_power;
    juce::Label m_sequenceLabel;
    juce::TextButton m_reset { "Outlined" }, m_setup { "Outlined" }, m_prev { "Outlined" }, m_next { "Outlined" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyTrainerComponent)
};
