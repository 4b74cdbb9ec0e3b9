#pragma once

// Typing into a text field of the GUI with the same keyboard that flies the camera. While a field takes the keyboard
// its keys go to the field alone: the listener's keys (camera, quit, toggles) and those read for the remote rest.

#include <OISKeyboard.h>

#include <bitset>
#include <string>

/// A text field that may take the keyboard. Render thread only.
class TextInput
{
public:
    virtual ~TextInput() = default;
    /// Whether the keys pressed now belong to the field.
    virtual bool takesKeyboard() const = 0;
    /// A key pressed while the field takes the keyboard: its scan code (OIS's, the same numbers as CEGUI's) and
    /// the character it types (UTF-32; 0 for none).
    virtual void keyDown(int scanCode, unsigned int character) = 0;
    /// The release of a key given to keyDown, whoever takes the keyboard by then.
    virtual void keyUp(int scanCode) = 0;
};

/// The keyboard as the frame listener polls it, with a text field in front: the device is read with events (the
/// typed characters and every press, however short), and a key reads as up while the field takes the keyboard and,
/// after a press the field took, until that key is released (Escape that leaves the field does not also end the
/// program). Polling stays as it was when no field takes the keyboard.
class TextInputKeyboard : public OIS::Keyboard, private OIS::KeyListener
{
public:
    /// Takes over the device's events until destroyed; both must outlive this.
    TextInputKeyboard(OIS::Keyboard& device, TextInput& input);
    ~TextInputKeyboard() override;

    /// The keyboard underneath.
    OIS::Keyboard& device() const { return mDevice; }
    /// The characters typed in the last capture while no field took the keyboard: keys such as ? whose key code
    /// depends on the keyboard's layout.
    const std::u32string& typed() const { return mTyped; }

    bool isKeyDown(OIS::KeyCode key) const override;
    const std::string& getAsString(OIS::KeyCode kc) override;
    void copyKeyStates(char keys[256]) const override;
    /// Polled only: the events are this object's.
    void setBuffered(bool buffered) override;
    void capture() override;
    OIS::Interface* queryInterface(OIS::Interface::IType type) override;
    void _initialize() override;

private:
    bool keyPressed(const OIS::KeyEvent& event) override;
    bool keyReleased(const OIS::KeyEvent& event) override;

    OIS::Keyboard& mDevice;
    TextInput& mInput;
    std::u32string mTyped;
    std::bitset<256> mTaken; ///< keys pressed while the field took the keyboard and not released since
};
