#include "room/file/RoomFileSave.h"

#include "system/AtomicFile.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <sys/stat.h>

RoomFileSave saveRoomFileAtomically(const std::string& path, const RoomRecord& record)
{
    RoomFileSave result;
    try
    {
        result.path = path;
        result.objects = record.objects.size();
        const std::string problem = roomRecordProblem(record);
        if (!problem.empty())
        {
            result.error = path + ": not saved, the room holds what its file cannot: " + problem;
            return result;
        }
        result.error = replaceFileAtomically(path, writeRoomJson(record));
        result.saved = result.error.empty();
    }
    catch (const std::exception& e)
    {
        result.saved = false;
        result.error = path + ": not saved: " + e.what();
    }
    return result;
}

std::optional<std::string> nextFreeRoomFileName(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path given(path);
    const std::string stem = given.stem().string();
    const std::string extension = given.extension().string();
    for (int n = 1; n <= 9999; ++n)
    {
        const std::string candidate = (given.parent_path() / (stem + "-" + std::to_string(n) + extension)).string();
        struct stat existing;
        // lstat: a dangling link is a name taken too.
        if (::lstat(candidate.c_str(), &existing) != 0 && errno == ENOENT)
            return candidate;
    }
    return std::nullopt;
}
