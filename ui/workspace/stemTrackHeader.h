#pragma once

#include "ui/workspace/WrappingLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioTrackHeader;

/** One stem's header inside the "Audio" header, in the stem's band beside the waveform: its name,
    "S" (solo) and "M" (mute). Dragging an edge resizes the band, dragging the middle re-orders the
    stems, a double click renames the stem and the context menu takes the stem out of the mix or adds
    a removed one back. Message thread only.
*/
class stemTrackHeader : public juce::Component,
                        private juce::Label::Listener
{
public:
    stemTrackHeader();
    ~stemTrackHeader() override;

    enum DragMode { idle = 0, pressedTop = 1, draggingTop = 2, pressedBottom = 3, draggingBottom = 4, pressedInside = 5, reordering = 6 };

    void init (int stemIndex, int firstChannel, juce::String name, juce::Colour colour, int numChannels, bool soloed, bool muted);

    /** 0 nothing, 1 take this stem out of the mix, 1000 + i add track i back; posted, so they run after the menu. */
    void handlePopupMenuResult (int result);
    juce::PopupMenu buildStemMenu() const;

    /** Renames the stem when the text differs from its display name, then re-colours every stem. */
    void rename (const juce::String& text);

    /** Whether the buttons show: at least 10 px per channel. */
    bool showsButtons() const noexcept;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Read by the "Audio" header and the view.
    int m_stemIndex = -1;
    int m_firstChannel = 0;
    double m_heightScale = 1.0;
    int m_numChannels = 0;
    bool m_showColourStripe = false;
    WrappingLabel m_nameLabel;
    juce::Colour m_colour;
    juce::TextButton m_soloButton { "S" };
    juce::TextButton m_muteButton { "M" };
    int m_dragMode = idle;
    int m_heightAtPress = 0;
    int m_dragReference = 0;

private:
    AudioTrackHeader* getAudioHeader() const;
    void startReorderDrag();

    void labelTextChanged (juce::Label*) override {}
    void editorHidden (juce::Label*, juce::TextEditor& editor) override { rename (editor.getText()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (stemTrackHeader)
};
