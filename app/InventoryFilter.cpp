#include "app/InventoryFilter.h"

#include "app/InventoryList.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Editbox.h>
#include <OgreLogManager.h>

InventoryFilter::InventoryFilter(CEGUI::Window* field, InventoryList* list, CEGUI::GUIContext& context)
    : mField(field), mList(list), mContext(context)
{
    mTextChanged = mField->subscribeEvent(CEGUI::Window::EventTextChanged,
                                          CEGUI::Event::Subscriber(&InventoryFilter::onTextChanged, this));
    mKeyDown = mField->subscribeEvent(CEGUI::Window::EventKeyDown,
                                      CEGUI::Event::Subscriber(&InventoryFilter::onKeyDown, this));
    mTextAccepted = mField->subscribeEvent(CEGUI::Editbox::EventTextAccepted,
                                           CEGUI::Event::Subscriber(&InventoryFilter::onTextAccepted, this));
    mActivated = mField->subscribeEvent(CEGUI::Window::EventActivated,
                                        CEGUI::Event::Subscriber(&InventoryFilter::onActivated, this));
    mDeactivated = mField->subscribeEvent(CEGUI::Window::EventDeactivated,
                                          CEGUI::Event::Subscriber(&InventoryFilter::onDeactivated, this));
    mList->setFilter(mField->getText());
    // A word of its own over the field, not the field's text: the text is what the list is narrowed by.
    mHint = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticText", "Hint");
    mHint->setText(kFilterHint);
    mHint->setProperty("FrameEnabled", "false");
    mHint->setProperty("BackgroundEnabled", "false");
    mHint->setProperty("TextColours", "tl:FF909090 tr:FF909090 bl:FF909090 br:FF909090");
    mHint->setArea(CEGUI::URect(CEGUI::UDim(0, 4), CEGUI::UDim(0, 0), CEGUI::UDim(1, -4), CEGUI::UDim(1, 0)));
    mHint->setMousePassThroughEnabled(true);
    mField->addChild(mHint);
    showHint();
}

InventoryFilter::~InventoryFilter()
{
    for (CEGUI::Event::Connection* connection : {&mTextChanged, &mKeyDown, &mTextAccepted, &mActivated, &mDeactivated})
        (*connection)->disconnect();
}

bool InventoryFilter::takesKeyboard() const
{
    return mField->isEffectiveVisible() && mField->isActive();
}

void InventoryFilter::keyDown(int scanCode, unsigned int character)
{
    mContext.injectKeyDown(static_cast<CEGUI::Key::Scan>(scanCode));
    // Printable characters only: control keys (Backspace, Return, Escape) act through their key alone.
    if (character >= 0x20 && character != 0x7f)
        mContext.injectChar(static_cast<CEGUI::String::value_type>(character));
}

void InventoryFilter::keyUp(int scanCode)
{
    mContext.injectKeyUp(static_cast<CEGUI::Key::Scan>(scanCode));
}

void InventoryFilter::showHint()
{
    mHint->setVisible(mField->getText().empty() && !mField->isActive());
}

bool InventoryFilter::onTextChanged(const CEGUI::EventArgs&)
{
    mList->setFilter(mField->getText());
    showHint();
    return true;
}

bool InventoryFilter::onKeyDown(const CEGUI::EventArgs& args)
{
    if (static_cast<const CEGUI::KeyEventArgs&>(args).scancode != CEGUI::Key::Escape)
        return false;
    mField->setText("");
    mField->deactivate();
    return true;
}

bool InventoryFilter::onActivated(const CEGUI::EventArgs&)
{
    Ogre::LogManager::getSingleton().logMessage("Zelvane: filter field active");
    showHint();
    return false;
}

bool InventoryFilter::onDeactivated(const CEGUI::EventArgs&)
{
    Ogre::LogManager::getSingleton().logMessage("Zelvane: filter field inactive");
    showHint();
    return false;
}

bool InventoryFilter::onTextAccepted(const CEGUI::EventArgs&)
{
    mField->deactivate();
    return true;
}
