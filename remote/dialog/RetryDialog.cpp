#include "remote/dialog/RetryDialog.h"

#include "desktop/Dialog.h"

#include <cstdio>

namespace
{
const char* const kMessage = "No Wii Remote connected! Please connect and retry.";
const char* const kCaption = "Error!";
const char* const kUseMouse = "Use the Mouse";
// Most people have no Wii Remote: the terminal says what to do instead.
const char* const kMouseHint =
    "No Wii Remote at hand? Start Zelvane with --mouse to use the mouse as the remote (see the README).";

RetryAnswer cancelUnasked(const std::string& why)
{
    std::fprintf(stderr, "%s: %s (%s; giving up)\n%s\n", kCaption, kMessage, why.c_str(), kMouseHint);
    return RetryAnswer::Cancel;
}
} // namespace

RetryAnswer showRetryDialog(bool offerMouse)
{
    if (!haveDisplay())
        return cancelUnasked("no display to ask on");
    std::fprintf(stderr, "%s\n", kMouseHint);
    std::vector<DialogButton> buttons{{"Retry", true, false}};
    if (offerMouse)
        buttons.push_back({kUseMouse, false, false});
    buttons.push_back({"Cancel", false, true});
    const DialogOutcome outcome = showDialog(DialogKind::Warning, kCaption, kMessage, buttons);
    if (outcome.stopped)
        return RetryAnswer::Cancel; // the program is being ended (a stop signal): as if Cancel was chosen
    if (!outcome.shown)
        return cancelUnasked("could not show the question: " + outcome.problem);
    if (outcome.button == 0)
        return RetryAnswer::Retry;
    return buttons[static_cast<std::size_t>(outcome.button)].label == kUseMouse ? RetryAnswer::UseMouse
                                                                                : RetryAnswer::Cancel;
}
