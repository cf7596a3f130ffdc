/*
 * Draws the header of one stem inside an AudioTrackHeader parent: a wrapping name label, solo and
 * mute toggles, and a colour stripe. Every action looks up that parent through getAudioHeader and
 * does nothing without it, sending solo, mute, rename, boundary moves and reordering to it or to
 * its StemsDataModel. A left press chooses a drag mode from where it landed. Dragging past 4
 * pixels then either moves the stem's top or bottom boundary or starts a drag-and-drop reorder,
 * and mouseUp returns to idle. The context menu removes this stem or adds back an ignored one, and
 * that work runs asynchronously.
 */
#include "ui/workspace/stemTrackHeader.h"

#include "models/Identifiers.h"
#include "stems/StemsDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/AudioTrackHeader.h"
#include "ui/workspace/TrackHeader.h"

#include <cmath>

stemTrackHeader::stemTrackHeader() = default;

stemTrackHeader::~stemTrackHeader()
{
    m_nameLabel.removeListener (this);
}

// Returns null when the parent is not an AudioTrackHeader.
AudioTrackHeader* stemTrackHeader::getAudioHeader() const
{
    return dynamic_cast<AudioTrackHeader*> (getParentComponent());
}

void stemTrackHeader::init (int stemIndex, int firstChannel, juce::String name, juce::Colour colour, int numChannels,
                            bool soloed, bool muted)
{
    m_stemIndex = stemIndex;
    m_firstChannel = firstChannel;

    m_nameLabel.m_wrapLines = true;
    m_nameLabel.repaint();
    m_nameLabel.setText (name, juce::dontSendNotification);
    m_nameLabel.setJustificationType (juce::Justification::centredLeft);
    m_nameLabel.setColour (juce::Label::textColourId, colour);
    m_nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_nameLabel);
    m_nameLabel.addListener (this);

    m_colour = colour;
    m_numChannels = numChannels;

    addAndMakeVisible (m_soloButton);
    m_soloButton.setClickingTogglesState (true);
    m_soloButton.setColour (AppLookAndFeel::controlPrimaryColourId, juce::Colour (0xff14b031));
    m_soloButton.setToggleState (soloed, juce::dontSendNotification);
    // Turning solo on solos this stem; turning it off sends -1.
    m_soloButton.onClick = [this]
    {
        if (auto* audio = getAudioHeader())
            audio->getStemsModel()->setSoloTrack (m_soloButton.getToggleState() ? m_stemIndex : -1);
    };

    addAndMakeVisible (m_muteButton);
    m_muteButton.setClickingTogglesState (true);
    m_muteButton.setColour (AppLookAndFeel::controlPrimaryColourId, juce::Colour (0xffce2d25));
    m_muteButton.setToggleState (muted, juce::dontSendNotification);
    m_muteButton.onClick = [this]
    {
        if (auto* audio = getAudioHeader())
            audio->getStemsModel()->setStemMute (m_stemIndex, m_muteButton.getToggleState(), true);
    };
}

void stemTrackHeader::rename (const juce::String& text)
{
    auto* audio = getAudioHeader();
    // Renaming to the name already shown does nothing.
    if (audio == nullptr || text == audio->getStemDisplayName (m_stemIndex))
        return;

    // The label takes the editor's text only after this; the colour must follow the new name now.
    m_nameLabel.setText (text, juce::dontSendNotification);
    audio->getStemsModel()->setStemDisplayName (m_stemIndex, text);
    audio->refreshTrackColours();
}

bool stemTrackHeader::showsButtons() const noexcept
{
    // The buttons show when each channel gets at least 10 pixels: height 30 with 2 channels gives
    // 15 and shows them, while 4 channels gives 7 and hides them. jmax keeps a channel count of 0
    // from dividing by zero.
    return getHeight() / juce::jmax (1, m_numChannels) >= 10;
}

//==============================================================================
void stemTrackHeader::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto stripe = juce::jmin (m_showColourStripe ? 7 : 0, w);
    const auto buttons = showsButtons();
    m_soloButton.setVisible (buttons);
    m_muteButton.setVisible (buttons);
    if (! buttons)
        return;

    const auto avail = juce::jmax (0, w - stripe);
    const auto hAvail = juce::jmax (0, h - 4);
    // b is the button size: 2 below height 6, otherwise half of height minus 2, at most 20. A
    // height of 40 gives 19, and 30 gives 14.
    const auto b = h < 6 ? 2 : juce::jmin ((h - 2) / 2, 20);

    // b reaches 16 only from height 34, and then solo is stacked above mute at the right edge.
    if (b >= 16)
    {
        const auto w1 = juce::jmin (avail, b);
        const auto x = avail - w1 + 1;
        const auto h1 = juce::jmin (hAvail, b);
        m_soloButton.setBounds (x, 3, juce::jmax (0, w1 - 2), juce::jmax (0, h1 - 2));
        m_muteButton.setBounds (x, h1 + 3, juce::jmax (0, w1 - 2), juce::jmax (0, juce::jmin (hAvail - h1, b) - 2));
        // The label loses b minus 4 pixels of width, but never more than all of it.
        m_nameLabel.setBounds (0, 0, (w - stripe) - juce::jmin (w - stripe, b - 4), h);
    }
    else
    {
        // Shorter headers put mute and solo side by side in the top row, each up to 16 pixels
        // wide, with solo to the left of mute.
        const auto s = h < 11 ? 10 : juce::jmin (h, 16);
        const auto bh = juce::jmax (0, juce::jmin (hAvail, s) - 2);
        const auto w1 = juce::jmin (avail, s);
        m_muteButton.setBounds (avail - w1 + 1, 3, juce::jmax (0, w1 - 2), bh);
        const auto w2 = juce::jmin (avail - w1, s);
        m_soloButton.setBounds (avail - w1 - w2 + 1, 3, w2 >= 3 ? w2 - 2 : 0, bh);
        m_nameLabel.setBounds (0, 0, w - stripe, h);
        // The label covers the buttons' area here, so it goes behind them.
        m_nameLabel.toBack();
    }
}

void stemTrackHeader::paint (juce::Graphics& g)
{
    if (! m_showColourStripe)
        return;

    g.setColour (m_colour);
    // The stripe is 3 pixels wide and sits 1 pixel in from the right edge.
    g.fillRect (getWidth() - 4, 1, 3, juce::jmax (0, getHeight() - 2));
}

//==============================================================================
void stemTrackHeader::mouseMove (const juce::MouseEvent& e)
{
    // A 4-pixel band at the top and bottom shows the resize cursor, matching the bands that
    // mouseDown treats as boundary presses.
    if (m_dragMode == pressedInside || m_dragMode == reordering)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (e.y < 4 || e.y > getHeight() - 4)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

juce::PopupMenu stemTrackHeader::buildStemMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item 1 removes this stem and is disabled while the stem index is negative; ignored stem i is
    // listed with id 1000 plus i.
    menu.addItem (1, "Remove Track", m_stemIndex >= 0);

    if (auto* audio = getAudioHeader())
    {
        auto separated = false;
        const auto& stems = *audio->getStemsModel();
        for (int i = 0; i < stems.m_tree.getNumChildren(); ++i)
        {
            const auto track = stems.getStemTrack (i);
            if (! (bool) track.getProperty (IDs::StemIgnore, false))
                continue;
            // std::exchange returns false only the first time, so one separator goes before the
            // first ignored stem.
            if (! std::exchange (separated, true))
                menu.addSeparator();
            menu.addItem (1000 + i, "Add Track " + track.getProperty (IDs::StemDisplayName).toString());
        }
    }
    return menu;
}

void stemTrackHeader::mouseDown (const juce::MouseEvent& e)
{
    if (TrackHeader::isPopupClick (e.mods))
    {
        if (isEnabled())
            buildStemMenu().showMenuAsync ({}, [self = juce::Component::SafePointer<stemTrackHeader> (this)] (int result)
            {
                if (self != nullptr)
                    self->handlePopupMenuResult (result);
            });
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    m_heightAtPress = getHeight();
    // A press at y of 3 or less grabs the top boundary, one in the bottom 4 pixels grabs the
    // bottom, and anything else may start a reorder.
    m_dragMode = e.y <= 3 ? pressedTop : (e.y > getHeight() - 4 ? pressedBottom : pressedInside);
}

void stemTrackHeader::handlePopupMenuResult (int result)
{
    auto* audio = getAudioHeader();
    // Result 0 (dismissed) and ids from 2 to 999 are ignored.
    if (audio == nullptr || result <= 0 || (result > 1 && result < 1000))
        return;

    // Result 1 ignores this stem; result 1003 restores stem 3.
    const auto track = result == 1 ? m_stemIndex : result - 1000;
    const auto ignore = result == 1;
    // A weak reference, so if the model is gone before the async call runs, nothing happens.
    juce::WeakReference<StemsDataModel> stems (audio->getStemsModel());

    // The model rebuilds the mix and this header with it: not from inside the menu's callback.
    juce::MessageManager::callAsync ([stems, track, ignore]
    {
        if (auto* model = stems.get())
            model->loadIgnoredTrackAudioSource (track, ignore);
    });
}

void stemTrackHeader::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    auto* audio = getAudioHeader();
    if (audio == nullptr)
        return;

    // d is positive when the mouse has moved up from the press. Moves under 4 pixels do not start
    // a drag.
    const auto d = juce::roundToInt (e.getMouseDownPosition().y) - e.y;
    const auto moved = std::abs (d) >= 4;

    switch (m_dragMode)
    {
        case pressedTop:
        case pressedBottom:
            if (moved)
            {
                m_dragMode = m_dragMode == pressedTop ? draggingTop : draggingBottom;
                // The reference starts at the current height, so the first boundary move sends the
                // whole distance dragged.
                m_dragReference = getHeight();
            }
            break;

        case draggingTop:
        case draggingBottom:
        {
            // Only the change since the previous event is sent. For a press at height 40 and y 2,
            // an event at y 10 gives d of -8, a delta of 8 and a new reference of 32; a following
            // event at y 12 gives a delta of 2.
            const auto delta = m_dragReference - d - m_heightAtPress;
            m_dragReference = d + m_heightAtPress;
            audio->moveStemBoundary (this, delta, m_dragMode == draggingTop);
            break;
        }

        case pressedInside:
            if (moved)
            {
                m_dragMode = reordering;
                audio->m_draggedHeader = this;
                // The parent is told which header is being dragged, with no drop slot chosen yet.
                audio->m_dropIndex = -1;
                startReorderDrag();
            }
            break;

        case reordering:
        {
            // The drop slot is worked out in the parent's coordinates, and the parent repaints
            // only when it changes.
            const auto index = audio->dropIndexAt (e.getEventRelativeTo (audio).getPosition());
            if (index != audio->m_dropIndex)
            {
                audio->m_dropIndex = index;
                audio->repaint();
            }
            break;
        }

        default:
            break;
    }
}

void stemTrackHeader::startReorderDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    // The desktop scale has a floor of 0.1 and is 1 without a parent; the image is the header's
    // width by 24, multiplied by it.
    const auto scale = getParentComponent() != nullptr ? juce::jmax (0.1f, getParentComponent()->getDesktopScaleFactor()) : 1.0f;
    const auto w = juce::jmax (1, getWidth());
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt (24.0f * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // A colour with perceived brightness of at least 0.5 gets a black fill with a white
        // border, and other colours the reverse.
        const auto dark = m_colour.getPerceivedBrightness() >= 0.5f;
        g.setColour (dark ? juce::Colours::black : juce::Colours::white);
        g.fillRect (0, 0, w, 24);
        g.setColour (dark ? juce::Colours::white : juce::Colours::black);
        g.drawRect (0, 0, w, 24, 1);
        g.setColour (m_colour);
        g.setFont (getLookAndFeel().getLabelFont (m_nameLabel));
        g.drawFittedText (m_nameLabel.getText(), 0, 0, w, 24, juce::Justification::centred, 1);
    }
    image.multiplyAllAlphas (0.9f);

    const juce::Point<int> offset (getX() + 6, getY());
    container->startDragging ("StemTrackHeader", this, juce::ScaledImage (image, scale), false, &offset);
    // Repeats drag events every 20 ms, so the drop slot keeps updating while the mouse is held
    // still.
    beginDragAutoRepeat (20);
}

void stemTrackHeader::mouseUp (const juce::MouseEvent&)
{
    // Whichever drag was running, the mode returns to idle and the parent finishes it.
    m_dragMode = idle;
    if (auto* audio = getAudioHeader())
        audio->finishDrag();
}

void stemTrackHeader::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The label ignores mouse clicks, so the header opens its editor on a double-click.
    if (isEnabled() && ! TrackHeader::isPopupClick (e.mods))
        m_nameLabel.showEditor();
}
