#include "remote/RetryDialog.h"

#include "desktop/Dialog.h"

#include <cstdio>

namespace
{
const char* const kMessage = "No Wii Remote connected! Please connect and retry.";
const char* const kCaption = "Error!";

RetryAnswer cancelUnasked(const std::string& why)
{
    std::fprintf(stderr, "%s: %s (%s; giving up)\n", kCaption, kMessage, why.c_str());
    return RetryAnswer::Cancel;
}
} // namespace

RetryAnswer showRetryDialog()
{
    if (!haveDisplay())
        return cancelUnasked("no display to ask on");
    const DialogOutcome outcome =
        showDialog(DialogKind::Warning, kCaption, kMessage, {{"Retry", true, false}, {"Cancel", false, true}});
    if (!outcome.shown)
        return cancelUnasked("could not show the question: " + outcome.problem);
    return outcome.button == 0 ? RetryAnswer::Retry : RetryAnswer::Cancel;
}
