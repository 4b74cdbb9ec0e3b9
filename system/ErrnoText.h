#pragma once

// The text of an error number, on any thread.

#include <string>

/// The system's words for `error` (an errno value), e.g. "Permission denied". strerror_r, not strerror: files are
/// written and devices opened on threads of their own too.
std::string errnoText(int error);
