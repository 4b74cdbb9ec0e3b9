#pragma once

#include <string>

/// Reports an error that ends the program. Standard error gets the error's text first, as one line
/// "zelvane: TEXT" that a script or a desktop's journal can show on its own, then the full description; a modal box
/// with one OK button shows the full description when a display is available. Returns once the box is closed.
void reportFatalError(const std::string& text, const std::string& fullDescription);

/// Reports a wrong setting that stops the start (the program then ends with status 2): "zelvane: TEXT" on standard
/// error and, when a display is available, in a box with one OK button, since a start from the desktop's menu has
/// no terminal to read. Returns once the box is closed.
void reportSettingsError(const std::string& text);

/// Title of the box that shows a wrong setting.
extern const char* const kSettingsBoxTitle;

/// "zelvane: " and `text` with its line breaks turned into spaces.
std::string fatalErrorLine(const std::string& text);

/// Title of the box shown for an error that ends the program.
extern const char* const kErrorBoxTitle;

/// Exit status after an error that ends the program.
constexpr int kFatalErrorStatus = 1;
