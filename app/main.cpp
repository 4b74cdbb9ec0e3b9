#include "app/ErrorBox.h"
#include "app/ExampleFrameListener.h"
#include "app/ZelvaneApp.h"

#include <CEGUI/Exceptions.h>
#include <OgreException.h>

#include <exception>

ZelvaneApp gApp;

int main()
{
    installStopSignalHandlers();
    try
    {
        gApp.run();
    }
    catch (Ogre::Exception& e)
    {
        showErrorBox(kErrorBoxTitle, e.getFullDescription());
    }
    catch (CEGUI::Exception& e)
    {
        showErrorBox(kErrorBoxTitle, e.what());
    }
    catch (std::exception& e)
    {
        showErrorBox(kErrorBoxTitle, e.what());
    }
    return 0;
}
