#include "remote/ButtonFlags.h"

#include "remote/Wiimote.h"

const std::uint16_t kButtonBits[kButtonCount] = {RemoteButtonUp,  RemoteButtonDown, RemoteButtonLeft, RemoteButtonRight,
                                                 RemoteButtonA,   RemoteButtonB,    RemoteButtonPlus, RemoteButtonMinus,
                                                 RemoteButtonOne, RemoteButtonTwo,  RemoteButtonHome};

const char* const kButtonNames[kButtonCount] = {"Up",   "Down",  "Left", "Right", "A",   "B",
                                                "Plus", "Minus", "One",  "Two",   "Home"};

const RemoteButtonIndex kDispatchOrder[kButtonCount] = {ButtonUp,  ButtonDown, ButtonLeft,  ButtonRight,
                                                        ButtonA,   ButtonB,    ButtonMinus, ButtonPlus,
                                                        ButtonOne, ButtonTwo,  ButtonHome};

void ButtonFlags::recordEdges(std::uint16_t buttons)
{
    for (int i = 0; i < kButtonCount; ++i)
    {
        const bool down = (buttons & kButtonBits[i]) != 0;
        if (down && !mDown[i].load())
        {
            mDown[i] = true;
            mPending[i].fetch_or(Pressed);
        }
        else if (!down && mDown[i].load())
        {
            mDown[i] = false;
            mPending[i].fetch_or(Released);
        }
    }
}

void ButtonFlags::releaseAll()
{
    recordEdges(0);
}
