#pragma once

#include "models/ModelListenerList.h"
#include "models/VariantConverters.h"

#include <juce_data_structures/juce_data_structures.h>

/** Which part of the song the work area shows and how the view follows the playhead: the song's
    total time range, the visible range, the scrolling mode with its jump zone and continuous-scroll
    position, and the zoom reference point and mouse-wheel action that the views apply, kept in a
    "WaveView" tree of its own. Every range it sets stays inside the total range.
    Message thread only.
*/
class ViewAreaDataModel : public juce::ValueTree::Listener
{
public:
    enum class AutoScrollType
    {
        None = 0,      // the view does not follow the playhead
        Jump = 1,      // the view jumps when the playhead leaves the jump zone
        Continuous = 2 // the view moves with the playhead
    };

    /** The point that stays in place while the views zoom. */
    enum class ZoomRefPoint
    {
        Playhead = 0,
        ViewStart = 1,
        ViewCentre = 2,
        Mouse = 3
    };

    enum class MouseWheelAction
    {
        Zoom = 0,
        Scroll = 1
    };

    /** Told after a property of the model changed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void totalRangeChanged (juce::Range<double> range) { juce::ignoreUnused (range); }
        virtual void visibleRangeChanged (juce::Range<double> range) { juce::ignoreUnused (range); }
        /** SetVisibleRange changed the visible length. */
        virtual void visibleLengthChanged (double length) { juce::ignoreUnused (length); }
        virtual void autoScrollTypeChanged (AutoScrollType type) { juce::ignoreUnused (type); }
        virtual void mouseWheelActionChanged (MouseWheelAction action) { juce::ignoreUnused (action); }
        virtual void zoomRefPointChanged (ZoomRefPoint point) { juce::ignoreUnused (point); }
        virtual void jumpScrollZoneChanged (juce::Range<double> zone) { juce::ignoreUnused (zone); }
        virtual void playheadConstantChanged (float fraction) { juce::ignoreUnused (fraction); }
    };

    ViewAreaDataModel();
    ~ViewAreaDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    // Scrolling and zooming; none is undoable except through SetVisibleRange's undo manager.

    /** Scrolls to start without changing the visible length. */
    void SetVisibleStart (double start);

    /** Shows the range, moved inside the total range; its length becomes the visible length. */
    void SetVisibleRange (juce::UndoManager* undoManager, juce::Range<double> range);

    /** Keeps the playhead in view as "autoScrollType" says; the views call it when the playhead
        moves (playing true) and when the play state changes (playing = whether it now plays). */
    void FollowPlayhead (bool playing, double time);

    /** 0 no automatic scrolling, 1 jump, 2 continuous; written to the tree only when it differs. */
    void SetAutoScrollType (int type) { autoScrollType = static_cast<AutoScrollType> (juce::jlimit (0, 2, type)); }

    /** Scroll by a tenth of the view; not while continuous scrolling follows playback. */
    void ScrollBack();
    void ScrollForward();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    /** The visible length as last set by SetVisibleRange or by the song activation. */
    double m_visibleLength = 0.0001;
    /** Visible length divided by total length; 1 while the total length is 0. */
    double m_zoomFactor = 1.0;

    // The cached values; assigning one stores it and tells the listeners. None is undoable.
    juce::CachedValue<juce::Range<double>> totalRange;
    juce::CachedValue<juce::Range<double>> visibleRange;
    juce::CachedValue<AutoScrollType> autoScrollType;
    juce::CachedValue<ZoomRefPoint> zoomRefPoint;
    /** Fractions of the visible length within which the playhead may move before a jump scroll. */
    juce::CachedValue<juce::Range<double>> jumpScrollZone;
    /** Fraction of the visible length at which continuous scrolling keeps the playhead. */
    juce::CachedValue<float> playheadConstant;
    juce::CachedValue<MouseWheelAction> mouseWheelAction;

    /** Set by the song activation while it copies a song's values in. */
    bool m_ignoreTreeChanges = false;
    /** Mouse presses in progress in the work area; the views follow the playhead only while 0. */
    int m_followSuspendCount = 0;

private:
    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    juce::Range<double> moveInsideTotal (juce::Range<double> range) const;
    void scrollBy (double fractionOfView);
    void updateZoomFactor (double visibleLength);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewAreaDataModel)
};

template <>
struct juce::VariantConverter<ViewAreaDataModel::AutoScrollType> : EnumVariantConverter<ViewAreaDataModel::AutoScrollType> {};

template <>
struct juce::VariantConverter<ViewAreaDataModel::ZoomRefPoint> : EnumVariantConverter<ViewAreaDataModel::ZoomRefPoint> {};

template <>
struct juce::VariantConverter<ViewAreaDataModel::MouseWheelAction> : EnumVariantConverter<ViewAreaDataModel::MouseWheelAction> {};
