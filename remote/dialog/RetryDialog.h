#pragma once

// The question asked while no Wii Remote answers.

/// The person's answer.
enum class RetryAnswer
{
    Retry,
    Cancel,
    /// Go on with the mouse and keyboard as the remote (offered only where the program can switch to them).
    UseMouse
};

/// Shows "No Wii Remote connected! Please connect and retry." (caption "Error!") with Retry and Cancel, and between
/// them "Use the Mouse" when `offerMouse` is set, and waits for the answer (Return: Retry, Escape and closing the box:
/// Cancel). Without a display (no DISPLAY or WAYLAND_DISPLAY) it writes the message to standard error and answers
/// Cancel at once, so an unattended run ends instead of waiting for nobody; so it does, saying why, when no box at
/// all can be shown on the display. Either way standard error also says how to use the mouse as the remote instead.
/// A question closed by the program's stop signals (see setDialogStopCheck) answers Cancel.
RetryAnswer showRetryDialog(bool offerMouse = false);
