#pragma once

// Modal message boxes on the desktop, for the program's few questions and fatal errors.

#include <cstddef>
#include <string>
#include <vector>

/// Whether a desktop session is there to show a window on: an X11 display (DISPLAY) or a Wayland one
/// (WAYLAND_DISPLAY).
bool haveDisplay();

/// One button of a dialog, left to right.
struct DialogButton
{
    std::string label;
    bool isDefault = false; ///< answered by Return
    bool isCancel = false;  ///< answered by Escape and by closing the box
};

enum class DialogKind
{
    Error,
    Warning
};

/// What became of a dialog.
struct DialogOutcome
{
    bool shown = false;   ///< false: no box could be shown; `problem` says why
    int button = -1;      ///< index of the chosen button (closing the box chooses the cancel button)
    bool stopped = false; ///< closed unanswered because the program is to end (`button` is the cancel button)
    std::string problem;
};

/// Shows a modal box and waits for a button; the text is wrapped to kDialogColumns. On X11 the box is our own, its
/// text in the GUI's font (DejaVu Sans through Xft; X's built-in "fixed" font where the server cannot draw that);
/// SDL's message box where there is no X display (Wayland) or ours cannot show. The box runs in a child process of its
/// own, so that the wait can end when the stop check (below) says so: the child and its box are ended then.
DialogOutcome showDialog(DialogKind kind, const std::string& title, const std::string& text,
                         const std::vector<DialogButton>& buttons);

/// `text` with each line longer than `columns` characters broken at its spaces (a word longer than a line stays
/// whole, on a line of its own), so that no box grows wider than a window or the screen. Line breaks of the text
/// stay where they are.
std::string wrapDialogText(const std::string& text, std::size_t columns);

/// Columns a dialog's text is wrapped to.
constexpr std::size_t kDialogColumns = 72;

/// Makes every dialog from now on transient for the X11 window `window` (the program's main window), so that the
/// window manager keeps it above that window and with it; 0: no owner (before the window opens, after it is gone).
void setDialogOwner(unsigned long window);

/// Makes every dialog ask `stopRequested` while it waits (and before it opens), and close unanswered once it holds:
/// the program's stop signals (SIGINT, SIGTERM) must end it with a question open. Null: dialogs wait for an answer.
/// `stopRequested` must be safe to call from any thread at any time.
void setDialogStopCheck(bool (*stopRequested)());
