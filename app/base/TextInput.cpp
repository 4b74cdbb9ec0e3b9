#include "app/base/TextInput.h"

TextInputKeyboard::TextInputKeyboard(OIS::Keyboard& device, TextInput& input)
    : OIS::Keyboard(device.vendor(), false, device.getID(), device.getCreator()), mDevice(device), mInput(input)
{
    mDevice.setTextTranslation(OIS::Keyboard::Unicode);
    mDevice.setEventCallback(this);
    mDevice.setBuffered(true);
}

TextInputKeyboard::~TextInputKeyboard()
{
    mDevice.setEventCallback(nullptr);
    mDevice.setBuffered(false);
}

bool TextInputKeyboard::isKeyDown(OIS::KeyCode key) const
{
    if (mInput.takesKeyboard() || mTaken.test(static_cast<std::size_t>(key) & 0xff))
        return false;
    return mDevice.isKeyDown(key);
}

const std::string& TextInputKeyboard::getAsString(OIS::KeyCode kc)
{
    return mDevice.getAsString(kc);
}

void TextInputKeyboard::copyKeyStates(char keys[256]) const
{
    for (int k = 0; k < 256; ++k)
        keys[k] = isKeyDown(static_cast<OIS::KeyCode>(k)) ? 1 : 0;
}

void TextInputKeyboard::setBuffered(bool) {}

void TextInputKeyboard::capture()
{
    mTyped.clear();
    mDevice.capture();
}

OIS::Interface* TextInputKeyboard::queryInterface(OIS::Interface::IType type)
{
    return mDevice.queryInterface(type);
}

void TextInputKeyboard::_initialize() {}

bool TextInputKeyboard::keyPressed(const OIS::KeyEvent& event)
{
    if (mInput.takesKeyboard())
    {
        mTaken.set(static_cast<std::size_t>(event.key) & 0xff);
        mInput.keyDown(static_cast<int>(event.key), event.text);
    }
    else if (event.text != 0)
        mTyped.push_back(event.text);
    return true;
}

bool TextInputKeyboard::keyReleased(const OIS::KeyEvent& event)
{
    const std::size_t key = static_cast<std::size_t>(event.key) & 0xff;
    if (mTaken.test(key))
    {
        mTaken.reset(key);
        mInput.keyUp(static_cast<int>(event.key));
    }
    return true;
}
