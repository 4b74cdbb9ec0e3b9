#include "system/ErrnoText.h"

#include <cstring>

std::string errnoText(int error)
{
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}
