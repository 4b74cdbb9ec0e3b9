#pragma once

#include <OIS.h>

#include <set>

/// Keyboard whose held keys the test sets.
class FakeKeyboard : public OIS::Keyboard
{
public:
    FakeKeyboard() : OIS::Keyboard("fake", false, 0, nullptr) {}
    bool isKeyDown(OIS::KeyCode key) const override { return held.count(key) != 0; }
    const std::string& getAsString(OIS::KeyCode) override { return mName; }
    void copyKeyStates(char keys[256]) const override
    {
        for (int i = 0; i < 256; ++i)
            keys[i] = held.count(static_cast<OIS::KeyCode>(i)) ? 1 : 0;
    }
    void setBuffered(bool) override {}
    void capture() override {}
    OIS::Interface* queryInterface(OIS::Interface::IType) override { return nullptr; }
    void _initialize() override {}

    std::set<OIS::KeyCode> held;

private:
    std::string mName = "key";
};

/// Mouse whose relative motion and buttons the test sets.
class FakeMouse : public OIS::Mouse
{
public:
    FakeMouse() : OIS::Mouse("fake", false, 0, nullptr) {}
    void setBuffered(bool) override {}
    void capture() override {}
    OIS::Interface* queryInterface(OIS::Interface::IType) override { return nullptr; }
    void _initialize() override {}

    void set(int relX, int relY, bool rightHeld)
    {
        mState.X.rel = relX;
        mState.Y.rel = relY;
        mState.buttons = rightHeld ? (1 << OIS::MB_Right) : 0;
    }
    /// Motion with these buttons held (a mask of 1 << OIS::MouseButtonID).
    void setWithButtons(int relX, int relY, int buttons)
    {
        set(relX, relY, false);
        mState.buttons = buttons;
    }
};
