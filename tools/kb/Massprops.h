#pragma once

/// `zelvane-kb massprops ...`: `argv[0]` is "massprops", the rest are its arguments. Returns the exit status.
int runMassprops(int argc, char** argv);
