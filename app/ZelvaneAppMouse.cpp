// The mouse and keyboard as the remote, chosen at start (--mouse) or in the question asked while no remote answers.
#include "app/ZelvaneApp.h"
#include "app/listener/MouseHandReader.h"
#include "hud/HelpOverlay.h"
#include "log/EventLog.h"
#include "remote/mouse/MouseRemote.h"

void ZelvaneApp::useMouseAsRemote()
{
    mSettings.remote = RemoteSelection{RemoteSelection::Kind::Mouse, {}};
    mSettings.remoteText = "mouse";
    mMakeRemote = makeMouseRemoteFactory(mSettings.remote, mMouseHand);
    addMouseHelpLines();
    logEvent("the mouse is the remote");
}

void ZelvaneApp::addMouseHelpLines()
{
    // The help made for a remote gives way to the mouse's: its short help above the statistics, its keys on F1.
    if (mHelp)
        makeHelp();
}
