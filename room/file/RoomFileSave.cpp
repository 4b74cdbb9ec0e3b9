#include "room/file/RoomFileSave.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string errnoText(int error)
{
    // strerror_r, not strerror: saves run on the saver thread too.
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

/// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "Umask:")
        {
            unsigned value = 0;
            if (status >> std::oct >> value)
                return static_cast<mode_t>(value & 0777);
            break;
        }
        status.ignore(4096, '\n');
    }
    return 077;
}

/// Permissions for the new file: those of the file it replaces, or what a newly created file would get.
mode_t newFileMode(const std::string& target)
{
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return 0666 & ~currentUmask();
}

bool writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        const ssize_t wrote = ::write(fd, data, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        if (wrote == 0)
        {
            errno = EIO;
            return false;
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return true;
}

int syncRetrying(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

/// Puts `text` at `path` through a temporary, a rename and the flushes; returns why not, or empty.
std::string replaceFile(const std::string& path, const std::string& text)
{
    std::string target = path;
    std::error_code ignored;
    // Renaming over a link would replace the link; the file it names is the one to update.
    if (fs::is_symlink(path, ignored))
    {
        const fs::path resolved = fs::canonical(path, ignored);
        if (!ignored)
            target = resolved.string();
    }
    const fs::path targetPath(target);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
    const mode_t mode = newFileMode(target);

    std::string pattern = (fs::path(folder) / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        return path + ": cannot make a temporary file in " + folder + ": " + errnoText(error);
    }
    const std::string temporaryName(temporary.data());

    auto fail = [&](const std::string& what, int error)
    {
        ::unlink(temporaryName.c_str());
        return path + ": " + what + ": " + errnoText(error);
    };
    if (::fchmod(fd, mode) != 0)
    {
        const int error = errno;
        ::close(fd);
        return fail("cannot set the temporary file's permissions", error);
    }
    if (!writeAll(fd, text))
    {
        const int error = errno;
        ::close(fd);
        return fail("cannot write the temporary file " + temporaryName, error);
    }
    if (syncRetrying(fd) != 0)
    {
        const int error = errno;
        ::close(fd);
        return fail("cannot flush the temporary file " + temporaryName + " to the disk", error);
    }
    if (::close(fd) != 0 && errno != EINTR)
    {
        const int error = errno;
        return fail("cannot close the temporary file " + temporaryName, error);
    }
    if (::rename(temporaryName.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        return fail("cannot replace it", error);
    }

    // The rename is only lasting once the folder's entry is on the disk too.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
    {
        const int error = errno;
        return path + ": written, but its folder cannot be opened to flush it to the disk: " + errnoText(error);
    }
    const int synced = syncRetrying(folderFd);
    const int syncError = errno;
    ::close(folderFd);
    // Some file systems cannot flush a folder (EINVAL): their renames are as lasting as they get.
    if (synced != 0 && syncError != EINVAL)
        return path + ": written, but its folder cannot be flushed to the disk: " + errnoText(syncError);
    return {};
}

} // namespace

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
        result.error = replaceFile(path, writeRoomJson(record));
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
