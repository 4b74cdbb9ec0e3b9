// Reading the mouse hand's input from OIS: buttons and their events, keys, wheel, the turning modifier and the look.
#include "tests/app/base/FakeInput.h"

#include "app/listener/MouseHandReader.h"

#include <gtest/gtest.h>

namespace
{
/// A fake mouse whose whole state the test sets.
class StateMouse : public FakeMouse
{
public:
    // Gives the test write access to mState, the state that OIS's getMouseState reports, so
    // buttons, absolute position and relative moves can be set directly.
    OIS::MouseState& state() { return mState; }
};
} // namespace

TEST(MouseHandReaderTest, MouseAndKeysBecomeTheHandsInput)
{
    StateMouse mouse;
    FakeKeyboard keyboard;
    MouseHandReader reader(mouse);
    // Making the reader is enough to register it as the mouse's event listener; the callback is
    // cleared again at the end.
    EXPECT_EQ(mouse.getEventCallback(), &reader) << "the reader hears each button event";

    struct Case
    {
        OIS::KeyCode key;
        unsigned control;
    };
    // Both minus keys give MouseHandMinus, I, K, J and L give the pad's directions, and W gives no
    // control at all (0).
    const Case keys[] = {
        {OIS::KC_MINUS, MouseHandMinus}, {OIS::KC_SUBTRACT, MouseHandMinus}, {OIS::KC_1, MouseHandOne},
        {OIS::KC_2, MouseHandTwo},       {OIS::KC_I, MouseHandPadUp},        {OIS::KC_K, MouseHandPadDown},
        {OIS::KC_J, MouseHandPadLeft},   {OIS::KC_L, MouseHandPadRight},     {OIS::KC_W, 0u}};
    for (const Case& c : keys)
    {
        // Only one key is held in each case, so down reflects that key alone.
        keyboard.held = {c.key};
        EXPECT_EQ(reader.read(mouse, keyboard).down, c.control) << c.key;
    }
    keyboard.held = {OIS::KC_RSHIFT};
    EXPECT_TRUE(reader.read(mouse, keyboard).turn);
    keyboard.held.clear();

    // A click within one capture: both events, in order, where they happened; the held state after it.
    OIS::MouseState& state = mouse.state();
    // Events are fed straight to the listener methods, as OIS would during a capture. Each edge
    // keeps the absolute position at the time of its event, not the position when read is called.
    state.X.abs = 120;
    state.Y.abs = 80;
    reader.mousePressed(OIS::MouseEvent(&mouse, state), OIS::MB_Left);
    reader.mouseReleased(OIS::MouseEvent(&mouse, state), OIS::MB_Left);
    state.X.abs = 300;
    state.Y.abs = 200;
    reader.mousePressed(OIS::MouseEvent(&mouse, state), OIS::MB_Right);
    reader.mousePressed(OIS::MouseEvent(&mouse, state), OIS::MB_Middle);
    // The held state is set apart from the events. read reports it from mState.buttons, so down is
    // the right button alone, because the middle one is not a remote button.
    state.buttons = (1 << OIS::MB_Right) | (1 << OIS::MB_Middle);
    state.X.rel = 10;
    state.Y.rel = -20;
    // A Z.rel of 240 reads as 2 wheel steps.
    state.Z.rel = 240;
    MouseHandInput input = reader.read(mouse, keyboard);
    ASSERT_EQ(input.edges.size(), 3u) << "the middle button is no remote button";
    EXPECT_EQ(input.edges[0].control, MouseHandLeft);
    EXPECT_TRUE(input.edges[0].down);
    EXPECT_EQ(input.edges[0].x, 120);
    EXPECT_FALSE(input.edges[1].down);
    EXPECT_EQ(input.edges[2].control, MouseHandRight);
    EXPECT_EQ(input.edges[2].y, 200);
    EXPECT_EQ(input.down, MouseHandRight);
    EXPECT_EQ(input.x, 300);
    EXPECT_EQ(input.wheelSteps, 2);
    EXPECT_EQ(input.moveX, 10);
    EXPECT_TRUE(input.look);
    // The middle button is held, so the relative move becomes a look: X 10 gives -1.3 degrees and
    // Y -20 gives 2.6. That is -0.13 degrees per count on both axes.
    EXPECT_FLOAT_EQ(MouseHandReader::lookYawDegrees(mouse), -1.3f);
    EXPECT_FLOAT_EQ(MouseHandReader::lookPitchDegrees(mouse), 2.6f);
    // The events queued by the listener are emptied by read, so a second read returns no edges.
    EXPECT_TRUE(reader.read(mouse, keyboard).edges.empty()) << "each event is read once";

    state.buttons = 0;
    // The relative move is still 10, but with no button held the yaw is 0.
    EXPECT_FLOAT_EQ(MouseHandReader::lookYawDegrees(mouse), 0.0f) << "no look without the middle button";
    // Clears the callback before the reader, declared after the mouse and so destroyed first, goes
    // away.
    mouse.setEventCallback(nullptr);
}
