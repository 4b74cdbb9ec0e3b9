#pragma once

// Whether the person has opened the help before, in any session: the hint at the start ("F1 or ? shows the keys and
// buttons") is for someone who has not. Remembered as a small file in the user folder.

#include <filesystem>
#include <string>

/// The file's name in the user folder.
constexpr const char* kHelpSeenFile = "help-seen";

/// True when `userFolder` holds the mark that the help was opened. A missing, unreadable or foreign file is no mark:
/// the hint shows again, which costs nothing.
bool helpSeenBefore(const std::filesystem::path& userFolder);

/// Leaves the mark in `userFolder` (made when missing), replacing the file whole. Returns empty, or why it could not
/// (a message for the log; the session goes on).
std::string rememberHelpSeen(const std::filesystem::path& userFolder);
