// zelvane-kb: checks and dumps the knowledge files, and computes mass-properties files for meshes.
#include "tools/kb/KbCommands.h"
#include "tools/kb/Massprops.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << kbUsage();
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::cout << kbUsage();
        return 0;
    }
    if (command == "check")
        return runCheck(args, std::cout, std::cerr);
    if (command == "dump")
        return runDump(args, std::cout, std::cerr);
    if (command == "massprops")
        return runMassprops(argc - 1, argv + 1);
    std::cerr << "zelvane-kb: unknown command '" << command << "'\n" << kbUsage();
    return 2;
}
