#include "app/ErrorBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

const char* const kErrorBoxTitle = "An exception has occured!";

void showErrorBox(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    std::fflush(stderr);

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0)
        std::fprintf(stderr, "(could not show the message box: %s)\n", SDL_GetError());
}
