#include "remote/RetryDialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const kMessage = "No Wii Remote connected! Please connect and retry.";
const char* const kCaption = "Error!";
// Most people have no Wii Remote: the terminal says what to do instead (the dialog itself stays as it is).
const char* const kMouseHint =
    "No Wii Remote at hand? Start Zelvane with ZELVANE_REMOTE=mouse to use the mouse as the remote (see the README).";
constexpr int kRetryId = 1;
constexpr int kCancelId = 2;

bool haveDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

RetryAnswer cancelWithoutDisplay(const char* why)
{
    std::fprintf(stderr, "%s: %s (%s; giving up)\n%s\n", kCaption, kMessage, why, kMouseHint);
    return RetryAnswer::Cancel;
}
} // namespace

RetryAnswer showRetryDialog()
{
    if (!haveDisplay())
        return cancelWithoutDisplay("no display to ask on");
    std::fprintf(stderr, "%s\n", kMouseHint);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kRetryId, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kCancelId, "Cancel"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr;
    box.title = kCaption;
    box.message = kMessage;
    box.numbuttons = 2;
    box.buttons = buttons;
    box.colorScheme = nullptr;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return cancelWithoutDisplay(SDL_GetError());
    // Closing the box without a button (-1) counts as Cancel, like Escape.
    return pressed == kRetryId ? RetryAnswer::Retry : RetryAnswer::Cancel;
}
