#include "app/ZelvaneApp.h"
#include "app/base/BuiltInPlugins.h"
#include "app/base/ErrorBox.h"
#include "app/base/StopSignal.h"
#include "app/start/CommandLine.h"
#include "app/start/Settings.h"
#include "app/start/UserFolder.h"
#include "desktop/Dialog.h"

#include <CEGUI/Exceptions.h>
#include <OgreException.h>

#include <exception>
#include <iostream>
#include <utility>

// Made before the application object, so that the engine's plug-ins outlive it at exit.
EnginePluginLibraries gEnginePluginLibraries;
ZelvaneApp gApp;

int main(int argc, char** argv)
{
    const CommandLine commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    const EnvironmentLookup environment = processEnvironment();
    if (const std::optional<int> status =
            answerCommandLine(commandLine, userFolderFromEnvironment(environment), std::cout, std::cerr))
        return *status;
    installStopSignalHandlers();
    // A stop signal also closes a question or error box that is open, instead of waiting for its answer.
    setDialogStopCheck(renderLoopStopRequested);
    try
    {
        // Bad settings are reported before any window opens.
        Settings settings = readSettings(commandLine, environment);
        gApp.mStartNotes = enterRunFolder(settings);
        gApp.setSettings(std::move(settings));
        gApp.run();
    }
    catch (const DeskSettingsError& e)
    {
        // A wrong setting, like a wrong argument: the program does not start.
        reportSettingsError(e.what());
        return 2;
    }
    catch (Ogre::Exception& e)
    {
        reportFatalError(e.getDescription(), e.getFullDescription());
        return kFatalErrorStatus;
    }
    catch (CEGUI::Exception& e)
    {
        reportFatalError(e.getMessage().c_str(), e.what());
        return kFatalErrorStatus;
    }
    catch (std::exception& e)
    {
        reportFatalError(e.what(), e.what());
        return kFatalErrorStatus;
    }
    // Ended by the person: Escape, Q, the window's close button, Cancel in the retry question, or a stop signal.
    return 0;
}
