#include "app/listener/MouseHandReader.h"

const char* const kMouseHandHelp[3] = {
    "Mouse as the remote: left button = A (click, Add), right button = B (grab / let go)",
    "wheel = further / nearer, Shift + move = turn, middle button + move = look around",
    "- = lock the turn, 1 / 2 = hand mode off / on, I J K L = cross pad",
};

namespace
{
/// Mouse counts to degrees of camera turn, as the base listener's mouse look.
constexpr float kLookDegreesPerCount = 0.13f;

/// Keys for the remote's buttons that the mouse does not have, as the remote labels them where it can.
struct KeyControl
{
    OIS::KeyCode key;
    unsigned control;
};
constexpr KeyControl kKeys[] = {
    {OIS::KC_MINUS, MouseHandMinus}, {OIS::KC_SUBTRACT, MouseHandMinus}, {OIS::KC_1, MouseHandOne},
    {OIS::KC_NUMPAD1, MouseHandOne}, {OIS::KC_2, MouseHandTwo},          {OIS::KC_NUMPAD2, MouseHandTwo},
    {OIS::KC_I, MouseHandPadUp},     {OIS::KC_K, MouseHandPadDown},      {OIS::KC_J, MouseHandPadLeft},
    {OIS::KC_L, MouseHandPadRight},
};

unsigned buttonControl(OIS::MouseButtonID id)
{
    switch (id)
    {
    case OIS::MB_Left:
        return MouseHandLeft;
    case OIS::MB_Right:
        return MouseHandRight;
    default:
        return 0;
    }
}
} // namespace

MouseHandReader::MouseHandReader(OIS::Mouse& mouse)
{
    mouse.setEventCallback(this);
    mouse.setBuffered(true);
}

bool MouseHandReader::mousePressed(const OIS::MouseEvent& event, OIS::MouseButtonID id)
{
    if (const unsigned control = buttonControl(id))
        mEdges.push_back({control, true, event.state.X.abs, event.state.Y.abs});
    return true;
}

bool MouseHandReader::mouseReleased(const OIS::MouseEvent& event, OIS::MouseButtonID id)
{
    if (const unsigned control = buttonControl(id))
        mEdges.push_back({control, false, event.state.X.abs, event.state.Y.abs});
    return true;
}

MouseHandInput MouseHandReader::read(const OIS::Mouse& mouse, const OIS::Keyboard& keyboard)
{
    const OIS::MouseState& state = mouse.getMouseState();
    MouseHandInput input;
    input.x = state.X.abs;
    input.y = state.Y.abs;
    input.moveX = state.X.rel;
    input.moveY = state.Y.rel;
    // Each notch is 120 on the wheel axis; up (away from the person) is positive.
    input.wheelSteps = state.Z.rel / 120;
    if (state.buttonDown(OIS::MB_Left))
        input.down |= MouseHandLeft;
    if (state.buttonDown(OIS::MB_Right))
        input.down |= MouseHandRight;
    for (const KeyControl& k : kKeys)
        if (keyboard.isKeyDown(k.key))
            input.down |= k.control;
    input.edges.swap(mEdges);
    mEdges.clear();
    input.turn = keyboard.isKeyDown(OIS::KC_LSHIFT) || keyboard.isKeyDown(OIS::KC_RSHIFT);
    input.look = looking(mouse);
    return input;
}

bool MouseHandReader::looking(const OIS::Mouse& mouse)
{
    return mouse.getMouseState().buttonDown(OIS::MB_Middle);
}

float MouseHandReader::lookYawDegrees(const OIS::Mouse& mouse)
{
    return looking(mouse) ? -static_cast<float>(mouse.getMouseState().X.rel) * kLookDegreesPerCount : 0.0f;
}

float MouseHandReader::lookPitchDegrees(const OIS::Mouse& mouse)
{
    return looking(mouse) ? -static_cast<float>(mouse.getMouseState().Y.rel) * kLookDegreesPerCount : 0.0f;
}
