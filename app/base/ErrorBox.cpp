#include "app/base/ErrorBox.h"

#include "desktop/Dialog.h"

#include <cstdio>

const char* const kErrorBoxTitle = "An exception has occured!";
const char* const kSettingsBoxTitle = "Zelvane: a setting is wrong";

std::string fatalErrorLine(const std::string& text)
{
    std::string line = "zelvane: ";
    for (const char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    while (line.size() > 9 && line.back() == ' ')
        line.pop_back();
    return line;
}

void reportFatalError(const std::string& text, const std::string& fullDescription)
{
    std::fprintf(stderr, "%s\n", fatalErrorLine(text).c_str());
    if (fullDescription != text)
        std::fprintf(stderr, "%s\n", fullDescription.c_str());
    std::fflush(stderr);

    if (!haveDisplay())
        return;
    const DialogOutcome outcome = showDialog(DialogKind::Error, kErrorBoxTitle, fullDescription, {{"OK", true, true}});
    if (!outcome.shown && !outcome.stopped)
        std::fprintf(stderr, "zelvane: could not show the message box: %s\n", outcome.problem.c_str());
}

void reportSettingsError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", fatalErrorLine(text).c_str());
    std::fflush(stderr);
    if (!haveDisplay())
        return;
    const DialogOutcome outcome =
        showDialog(DialogKind::Error, kSettingsBoxTitle, text + "\n\nZelvane starts once the setting is put right.",
                   {{"OK", true, true}});
    if (!outcome.shown && !outcome.stopped)
        std::fprintf(stderr, "zelvane: could not show the message box: %s\n", outcome.problem.c_str());
}
