#pragma once

// Replacing a file so that nothing is lost: a crash or a kill at any moment leaves the previous file or the new one,
// never a torn one; a failure leaves the previous file and says why.

#include <string>

/// Writes `text` to a new temporary file of our own (never a link, never another program's file) in the folder of
/// `path` (a symbolic link is followed to its file), flushes it to the disk, renames it over `path` and flushes the
/// folder; calls a signal interrupts are made again. The new file keeps the permissions of the one it replaces, or
/// gets those of a newly created file. Returns empty when the file now holds `text` and is on the disk; otherwise
/// the previous file is untouched, the temporary removed, and the answer says what went wrong, e.g.
/// "room.json: cannot replace it: Permission denied". Safe to call from any thread, one write per path at a time.
std::string replaceFileAtomically(const std::string& path, const std::string& text);
