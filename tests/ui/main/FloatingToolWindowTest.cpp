/*
 * Tests FloatingToolWindow against the application's settings and command manager. The fixture
 * registers a counting command target and binds it to the space bar. It also attaches the command
 * manager's key mappings to a plain component called mainWindow, and each test opens windows into
 * a shared unique_ptr slot. The tests check that a keyed window stores its bounds under its key
 * when it is closed or replaced, and restores them when reopened. They also check that a keyless
 * window centres itself and stores nothing, that Escape closes the window after onClose, and that
 * keys are forwarded to the shortcuts only when asked. The last test drives KeyListenerForwarder
 * alone through targets deleted while a key is being delivered.
 */
#include "ui/main/FloatingToolWindow.h"

#include "audio/AudioAppFixture.h"
#include "ui/main/KeyListenerForwarder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Only CountingTarget registers this command id, and the fixture maps the space bar to it, so a
// forwarded space press can be counted here.
constexpr juce::CommandID spaceCommand = 0x7b01;

/** A command target that counts the test command. */
struct CountingTarget : juce::ApplicationCommandTarget
{
    // Returning nullptr ends the command chain at this target, so any id it does not perform is
    // reported as unhandled.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (spaceCommand); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (id == spaceCommand)
            info.setInfo ("Space Command", "Bound to the space bar", "Test", 0);
    }
    // Counts only spaceCommand and returns false for every other id, so the command manager sees
    // those ids as unhandled.
    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID != spaceCommand)
            return false;
        ++performed;
        return true;
    }

    int performed = 0;
};

/** The application with fresh settings, and a stand-in for the main window that hears the command
    manager's key mappings as the main window does. */
struct FloatingToolWindowTest : ::testing::Test
{
    // The order matters: JUCE's KeyPressMappingSet only adds a key for a command that is already
    // registered, so registration comes before addKeyPress. Attaching the mappings to mainWindow
    // is what lets a forwarded key reach the target.
    FloatingToolWindowTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&theApp().m_lookAndFeel);
        auto& commands = theApp().m_commandManager;
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);
        commands.getKeyMappings()->addKeyPress (spaceCommand, juce::KeyPress (juce::KeyPress::spaceKey));
        mainWindow.addKeyListener (commands.getKeyMappings());
    }

    // The open window goes first, before the key listener and the first command target are
    // detached, so nothing still points at target or mainWindow once those members are destroyed.
    ~FloatingToolWindowTest() override
    {
        slot.reset();
        mainWindow.removeKeyListener (theApp().m_commandManager.getKeyMappings());
        theApp().m_commandManager.setFirstCommandTarget (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& theApp() { return *fixture.app; }
    juce::ValueTree windowPos() { return theApp().m_settings->m_windowPos; }

    /** A resizable window with a plain content, 300 x 200 (at least 100 x 50). */
    FloatingToolWindow* open (const juce::String& key, std::function<void()> onClose = nullptr, bool forward = false,
                              const juce::Point<int>* at = nullptr)
    {
        // The window registers itself in slot, and the tests check that slot.get() equals the
        // returned pointer. Callers therefore must not delete it, and opening another window into
        // the same slot deletes the previous one.
        auto* content = new juce::Component ("content");
        content->setWantsKeyboardFocus (true);
        return new FloatingToolWindow ("Test", key, content, &slot, true, 300, 200, 100, 50, 2000, 2000, false,
                                       std::move (onClose), false, forward, at);
    }

    /** A key as the window's own peer hands it over when the window has the focus. */
    static bool pressKey (juce::Component& window, const juce::KeyPress& key)
    {
        // Goes through the peer rather than calling keyPressed, so the key takes the route of real
        // input. With no peer the key is reported as unhandled.
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    // Settings are named after the running test, so positions stored by one test are not seen by
    // another.
    audiotest::AudioApp fixture { "FloatingToolWindow_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) };
    CountingTarget target;
    juce::Component mainWindow { "main window stand-in" };
    std::unique_ptr<FloatingToolWindow> slot;
};
} // namespace

// Closing with the button runs onClose once, empties the slot and writes the bounds under
// "TestPos". Reopening restores exactly 120, 90, 420 x 260.
TEST_F (FloatingToolWindowTest, StateIsStoredWhenClosedAndRestoredWhenReopened)
{
    int closes = 0;
    auto* window = open ("TestPos", [&closes] { ++closes; });
    EXPECT_EQ (slot.get(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isAlwaysOnTop());

    const juce::Rectangle<int> moved (120, 90, 420, 260);
    window->setBounds (moved);
    window->closeButtonPressed();

    EXPECT_EQ (closes, 1);
    EXPECT_EQ (slot, nullptr);
    const auto stored = windowPos()["TestPos"].toString();
    EXPECT_TRUE (stored.isNotEmpty());

    auto* reopened = open ("TestPos");
    EXPECT_EQ (reopened->getBounds(), moved);
    EXPECT_EQ (windowPos()["TestPos"].toString(), stored); // nothing written until it goes
}

TEST_F (FloatingToolWindowTest, WithoutAKeyItOpensCentredEveryTimeAndStoresNothing)
{
    // No main window in the test: the window centres where the framework centres a window without one.
    juce::Component reference;
    // A parentless component centred at 300 x 200 gives the centre expected of the window.
    reference.centreWithSize (300, 200);
    const auto before = windowPos().getNumProperties();

    // Two rounds show that moving to 10, 10 and resizing to 500 x 300 before closing is not
    // remembered the next time.
    for (int round = 0; round < 2; ++round)
    {
        auto* window = open ({});
        EXPECT_EQ (window->getBounds().getCentre(), reference.getBounds().getCentre()) << round;
        EXPECT_EQ (window->getBounds().getWidth(), 300);
        window->setBounds (10, 10, 500, 300);
        window->closeButtonPressed();
    }

    // A keyless window has no key to look up, so the check compares the property count of the
    // position tree instead.
    EXPECT_EQ (windowPos().getNumProperties(), before);
}

TEST_F (FloatingToolWindowTest, OpensAtTheGivenPositionWhenNothingIsStored)
{
    const juce::Point<int> at (37, 58);
    // The point becomes the top-left corner, and only because nothing is stored yet under the key.
    auto* window = open ("TestPos", nullptr, false, &at);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (37, 58, 300, 200));
}

TEST_F (FloatingToolWindowTest, StoredStateOfAFixedSizeWindowIsRestoredAndItsLimitsStillHold)
{
    {
        // This window is not resizable, and its default, minimum and maximum sizes are all 300 x
        // 200. Only the top-left position changes before it closes.
        auto* window = new FloatingToolWindow ("Fixed", "TestPos", new juce::Component(), &slot, false, 300, 200, 300, 200, 300, 200);
        window->setTopLeftPosition (70, 80);
        window->closeButtonPressed();
    }

    auto* window = new FloatingToolWindow ("Fixed", "TestPos", new juce::Component(), &slot, false, 300, 200, 300, 200, 300, 200);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (70, 80, 300, 200));
    EXPECT_FALSE (window->isResizable());

    // Asking the constrainer for 600 x 500 leaves the size at 300 x 200, which shows that
    // restoring the stored state kept the size limits.
    window->setBoundsConstrained ({ 70, 80, 600, 500 });
    EXPECT_EQ (window->getBounds().getWidth(), 300);
    EXPECT_EQ (window->getBounds().getHeight(), 200);
}

TEST_F (FloatingToolWindowTest, ASecondWindowInTheSlotDeletesTheFirstWhichStoresItsState)
{
    int closes = 0;
    // The SafePointer becomes null when the window is deleted, which is how the test sees that the
    // first window was replaced.
    juce::Component::SafePointer<FloatingToolWindow> first (open ("TestPos", [&closes] { ++closes; }));
    first->setBounds (200, 150, 350, 250);

    auto* second = open ("OtherPos");
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (slot.get(), second);
    EXPECT_EQ (closes, 0); // replaced, not closed by the user

    // The replaced window still stored its bounds, so reopening under its key restores them.
    auto* reopened = open ("TestPos");
    EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (200, 150, 350, 250));
}

TEST_F (FloatingToolWindowTest, EscapeClosesTheWindowAfterOnClose)
{
    std::vector<bool> slotFilledWhenClosing;
    // The callback records whether the slot still held the window when it ran. A single true shows
    // that onClose runs before the window leaves the slot.
    open ("TestPos", [this, &slotFilledWhenClosing] { slotFilledWhenClosing.push_back (slot != nullptr); });

    // The call goes through the Component base to reach the window's own override, which must
    // report Escape as handled.
    EXPECT_TRUE (static_cast<juce::Component*> (slot.get())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (slotFilledWhenClosing, std::vector<bool> { true });
    EXPECT_TRUE (windowPos()["TestPos"].toString().isNotEmpty());
}

TEST_F (FloatingToolWindowTest, ForwardedKeysReachTheMainWindowsShortcutsOnlyWhenAsked)
{
    // Each pass opens and closes its own window and resets the counter, so it counts only its own
    // presses.
    for (const bool forward : { true, false })
    {
        SCOPED_TRACE (forward);
        target.performed = 0;
        auto* window = open ("TestPos", nullptr, forward);
        // Forwarding is aimed at mainWindow, with the command manager's key mappings as the
        // listeners to try. Without forwarding, the forwarder has no target at all.
        if (forward)
            window->getKeyForwarder().setTarget (&mainWindow, { theApp().m_commandManager.getKeyMappings() });
        else
            EXPECT_EQ (window->getKeyForwarder().getTarget(), nullptr);

        window->getContentComponent()->grabKeyboardFocus();
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Focus may not land anywhere when no window is on screen, so the test fails only if the
        // focus lands outside the window.
        ASSERT_TRUE (focused == nullptr || window->isParentOf (focused));

        // The press is reported as handled only when forwarding is on. The test then pumps
        // messages until the counter reaches one, which allows the command to run asynchronously.
        // Without forwarding it waits 50 ms so that any stray command would have run.
        EXPECT_EQ (pressKey (*window, juce::KeyPress (juce::KeyPress::spaceKey)), forward);
        if (forward)
            EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return target.performed == 1; }));
        else
            testsupport::pumpMessagesFor (50);
        EXPECT_EQ (target.performed, forward ? 1 : 0);

        // A key nobody takes is refused.
        EXPECT_FALSE (pressKey (*window, juce::KeyPress ('q')));
        window->closeButtonPressed();
    }
}

// Once its target has been deleted during delivery, the forwarder must report false and must not
// pass the key on to the parent.
TEST (KeyListenerForwarder, TargetDeletedWhileTheKeyTravelsGivesFalse)
{
    /** A component that deletes itself (through its owner) when a key reaches it. */
    struct SelfDeleting : juce::Component
    {
        // owner refers to the unique_ptr that holds this very component, so reset() destroys the
        // object whose keyPressed is still running, and nothing is touched after it.
        explicit SelfDeleting (std::unique_ptr<juce::Component>& o) : owner (o) {}
        bool keyPressed (const juce::KeyPress&) override
        {
            owner.reset();
            return false;
        }
        std::unique_ptr<juce::Component>& owner;
    };

    /** A key listener that deletes the component it hears. */
    struct Deleter : juce::KeyListener
    {
        explicit Deleter (std::unique_ptr<juce::Component>& o) : owner (o) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            owner.reset();
            return false;
        }
        std::unique_ptr<juce::Component>& owner;
    };

    struct CountingParent : juce::Component
    {
        // Counts every key that reaches the parent and declines it, so reached shows whether the
        // forwarder went on past its target.
        bool keyPressed (const juce::KeyPress&) override { return ++reached, false; }
        int reached = 0;
    };

    CountingParent parent;
    std::unique_ptr<juce::Component> child;
    KeyListenerForwarder forwarder;
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    // Deleted by its own keyPressed.
    child = std::make_unique<SelfDeleting> (child);
    // The child is given a parent so that a declined key would have somewhere to travel. A count
    // of zero shows the forwarder stopped once the child was gone.
    parent.addChildComponent (*child);
    forwarder.setTarget (child.get());
    EXPECT_FALSE (forwarder.keyPressed (space, nullptr));
    EXPECT_EQ (child, nullptr);
    EXPECT_EQ (parent.reached, 0);

    // Deleted by a listener of the target.
    Deleter deleter (child);
    // The Deleter is passed as a listener for the target, so the target is destroyed by a listener
    // the forwarder calls rather than by its own keyPressed.
    child = std::make_unique<juce::Component>();
    parent.addChildComponent (*child);
    forwarder.setTarget (child.get(), { &deleter });
    EXPECT_FALSE (forwarder.keyPressed (space, nullptr));
    EXPECT_EQ (parent.reached, 0);

    // Gone before the key arrives, and no target at all.
    EXPECT_FALSE (forwarder.keyPressed (space, nullptr));
    // child is null now and the forwarder's last target is gone, so keyStateChanged must also give
    // false.
    EXPECT_FALSE (forwarder.keyStateChanged (true, nullptr));
    forwarder.setTarget (nullptr);
    EXPECT_FALSE (forwarder.keyPressed (space, nullptr));

    // A key the target leaves travels on to its parent.
    child = std::make_unique<juce::Component>();
    parent.addChildComponent (*child);
    forwarder.setTarget (child.get());
    // A live target that declines the key gives false, but the parent's keyPressed runs exactly
    // once.
    EXPECT_FALSE (forwarder.keyPressed (space, nullptr));
    EXPECT_EQ (parent.reached, 1);
}
