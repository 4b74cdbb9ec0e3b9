// The mouse and keyboard as the remote, chosen at start (--mouse) or in the question asked while no remote answers.
#include "app/ZelvaneApp.h"
#include "app/listener/MouseHandReader.h"
#include "hud/TextPanel.h"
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
    TextPanel* panel = TextPanel::instance();
    if (!panel)
        return;
    for (int i = 0; i < 3; ++i)
        panel->addLine("mousehelp" + std::to_string(i + 1), kMouseHandHelp[i], 10, 170 + 20 * i, 760, 20);
}
