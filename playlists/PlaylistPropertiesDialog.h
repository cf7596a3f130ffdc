#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The name and (optionally) the description of a playlist or playlist folder, edited in a modal
    window with Ok and Cancel. The name field refuses characters file names may not hold.
    Message thread only. */
class PlaylistPropertiesDialog : public juce::Component
{
public:
    /** Told when the window closes: 1 for Ok, 0 for cancel, and the two fields' texts. */
    using Callback = std::function<void (int result, const juce::String& name, const juce::String& description)>;

    PlaylistPropertiesDialog (const juce::String& name, const juce::String& description, bool nameOnly);

    /** Opens the dialog without blocking, centred on the main window (or centreAround when given),
        and returns its window, which deletes itself when dismissed. */
    static juce::DialogWindow* ShowDialog (const juce::String& title, const juce::String& name, const juce::String& description,
                                           Callback callback, bool nameOnly, juce::Component* centreAround = nullptr);

    void resized() override;

    juce::TextEditor m_nameEditor, m_descriptionEditor;

    static constexpr int width = 400;

private:
    juce::Label m_nameLabel { {}, "Name:" }, m_descriptionLabel { {}, "Description:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistPropertiesDialog)
};
