/*
 * Keeps the mark that the help has been seen: rememberHelpSeen writes kMark and a newline, and
 * helpSeenBefore compares the first line with kMark, so only a file this code wrote counts.
 */
#include "app/start/HelpSeen.h"

#include "system/AtomicFile.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const std::string kMark = "The keys and buttons (F1) have been shown: the hint at the start is no longer needed.";
} // namespace

bool helpSeenBefore(const fs::path& userFolder)
{
    if (userFolder.empty())
        return false;
    std::ifstream in(userFolder / kHelpSeenFile);
    std::string line;
    // getline drops the newline that rememberHelpSeen wrote, so the line equals kMark exactly; an
    // empty or different file gives false.
    return in && std::getline(in, line) && line == kMark;
}

std::string rememberHelpSeen(const fs::path& userFolder)
{
    if (userFolder.empty())
        return "no user folder (neither XDG_DATA_HOME nor HOME is set)";
    std::error_code error;
    // create_directories reports no error when the folder already exists.
    fs::create_directories(userFolder, error);
    if (error)
        return userFolder.string() + ": cannot make the folder: " + error.message();
    return replaceFileAtomically((userFolder / kHelpSeenFile).string(), kMark + "\n");
}
