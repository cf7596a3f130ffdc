#pragma once

#include "ui/workspace/ContextMenuButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The header of one lane in the work area's header column: shows the lane's name, opens the lane's
    context menu (right click or the chevron) and carries the lane's label-colour scheme operations.
    It does not own its lane. Message thread only.
*/
class TrackHeader : public juce::Component
{
public:
    /** The name shown, the lane (may be null) and the sub-folder of the lane's label schemes (may be empty). */
    TrackHeader (const juce::String& name, juce::Component* lane, const juce::String& labelSetFolder);
    ~TrackHeader() override;

    /** Fills the menu each time it opens; empty: the header has no menu. */
    std::function<void (juce::PopupMenu&)> onPopupMenu;
    /** The chosen item id, 0 when the menu was dismissed; may be empty. */
    std::function<void (int)> onPopupMenuResult;

    juce::Component* getLane() const noexcept { return m_lane; }
    juce::String getHeaderName() const { return m_nameLabel.getText(); }
    const juce::String& getLabelSetFolder() const noexcept { return m_labelSetFolder; }
    ContextMenuButton& getContextMenuButton() noexcept { return m_contextMenuButton; }

    /** Re-colours the lane's markers from the lane's scheme (one undo step); nothing for a lane that is
        not a marker lane or has no scheme. */
    virtual void refreshTrackColours();

    /** Opens the scheme editor for the lane's scheme; nothing without one. */
    virtual void editLabelSet();

    /** The same as refreshTrackColours, for the scheme editor's "refresh all". */
    void applyLabelSet() { refreshTrackColours(); }

    /** Builds the menu and shows it at the mouse; its result reaches onPopupMenuResult, unless the
        header has gone by then. Nothing without onPopupMenu. */
    void showPopupMenu();

    /** Whether a press opens the menu: a popup click on an enabled header whose lane is enabled (or,
        with no lane, the "Audio" header while it shows stems). */
    bool pressOpensMenu (const juce::MouseEvent& e) const;
    /** Whether the chevron opens the menu: not while the lane is disabled. */
    bool chevronOpensMenu() const;

    /** A right click, or a left click with Ctrl held. */
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isPopupMenu() || (mods.isLeftButtonDown() && mods.isCtrlDown());
    }

    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** Whether a popup click on a header without an enabled lane still opens the menu. */
    virtual bool opensMenuWithoutLane() const { return false; }

    juce::Label m_nameLabel;

private:
    juce::Component* m_lane;
    ContextMenuButton m_contextMenuButton;
    juce::String m_labelSetFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeader)
};
