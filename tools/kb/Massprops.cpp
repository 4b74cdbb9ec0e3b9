#include "tools/kb/Massprops.h"

#include <cstdio>

int runMassprops(int, char**)
{
    std::fputs("massprops: not available in this build\n", stderr);
    return 2;
}
