/*
 * Chooses the folder the program runs in and makes it ready. enterRunFolder stays in the working
 * folder when it has a resources.cfg. Otherwise it prepares the user folder, makes a relative
 * trace in the remote selection absolute while the start folder is still current, and then moves
 * into the user folder. prepareUserFolder links Media to the installed data and writes a
 * resources.cfg whose first line is a mark; it renews only files that still start with that mark.
 * Both functions return notes for the log and throw std::runtime_error when a folder or file
 * cannot be made.
 */
#include "app/start/UserFolder.h"

#include "app/data/DataFolder.h"
#include "app/start/CommandLine.h"
#include "remote/selection/RemoteSelection.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/// The first line of a resources.cfg that Zelvane wrote and may renew.
const std::string kWrittenBy = "# Written by Zelvane from ";

std::string readFile(const fs::path& path)
{
    // Binary mode avoids newline translation, so the text compares byte for byte with what
    // replaceFile wrote.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Writes beside `path`, then renames, so that a reader never sees half a file.
void replaceFile(const fs::path& path, const std::string& text)
{
    // The process id in the name keeps two running programs from writing the same temporary file.
    const fs::path temporary = path.string() + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // flush reports a failed write before the rename could put a short file in place.
        if (!out.flush())
            throw std::runtime_error("Cannot write " + temporary.string());
    }
    std::error_code error;
    // On POSIX, rename replaces an existing file in one step, so readers see the old content or
    // the new, never a mix.
    fs::rename(temporary, path, error);
    if (error)
    {
        fs::remove(temporary, error);
        throw std::runtime_error("Cannot write " + path.string() + ": " + error.message());
    }
}

/// Points the link `link` at `target`, replacing a link that points elsewhere in one step.
void replaceLink(const fs::path& link, const fs::path& target)
{
    const fs::path temporary = link.string() + ".new-" + std::to_string(getpid());
    std::error_code error;
    // A temporary left behind by a run with the same process id would make the symlink call fail,
    // so it is removed first; an error here is overwritten by the next call.
    fs::remove(temporary, error);
    fs::create_directory_symlink(target, temporary, error);
    if (!error)
        fs::rename(temporary, link, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("Cannot link " + link.string() + " to " + target.string() + ": " + error.message());
    }
}
} // namespace

std::vector<std::string> prepareUserFolder(const fs::path& user, const fs::path& data)
{
    std::vector<std::string> notes;
    std::error_code error;
    fs::create_directories(user, error);
    if (error)
        throw std::runtime_error("Cannot make the user folder " + user.string() + ": " + error.message());

    // The knowledge files, meshes and traces are read through "Media/..." from the working folder, so the user
    // folder reaches the installed ones through a link, renewed when the program runs from another installation.
    const fs::path media = user / "Media";
    const fs::path mediaTarget = data / "Media";
    // symlink_status looks at the link itself, so a link to a folder that no longer exists is
    // still seen as a link and renewed.
    const fs::file_status status = fs::symlink_status(media, error);
    if (fs::is_symlink(status))
    {
        // The stored target text is compared, so a link to the same folder spelled differently is
        // replaced too.
        if (fs::read_symlink(media, error) != mediaTarget)
        {
            replaceLink(media, mediaTarget);
            notes.push_back("Zelvane: " + media.string() + " now links to " + mediaTarget.string());
        }
    }
    else if (!fs::exists(status))
        replaceLink(media, mediaTarget);
    else
        notes.push_back("Zelvane: " + media.string() + " is a folder of your own; the installed " +
                        mediaTarget.string() + " is not used");

    const fs::path source = data / "resources.cfg";
    // The wanted text is the mark line naming the source, followed by the installed file's text,
    // so a change in either one makes a marked file differ and be renewed.
    const std::string wanted = kWrittenBy + source.string() +
                               ". While this line is here, Zelvane renews the file when that one changes;"
                               " delete the line to keep changes of your own.\n" +
                               readFile(source);
    const fs::path config = user / "resources.cfg";
    if (!fs::exists(config, error))
        replaceFile(config, wanted);
    else
    {
        const std::string current = readFile(config);
        // rfind with position 0 matches only at the start, so it is a starts-with test; a file
        // whose first line lost the mark belongs to the user.
        if (current.rfind(kWrittenBy, 0) != 0)
            notes.push_back("Zelvane: " + config.string() + " is your own and stays as it is");
        else if (current != wanted)
        {
            replaceFile(config, wanted);
            notes.push_back("Zelvane: " + config.string() + " renewed from " + source.string());
        }
    }
    return notes;
}

std::vector<std::string> enterRunFolder(Settings& settings)
{
    std::vector<std::string> notes;
    const fs::path start = fs::current_path();
    fs::path runFolder = start;
    std::error_code error;
    // With a resources.cfg in the working folder, nothing is linked or written and the folder is
    // not changed. An error from the check counts as no file.
    if (fs::exists(start / "resources.cfg", error))
        notes.push_back("Zelvane: running in the working folder " + start.string() + ", which has a resources.cfg");
    else
    {
        const fs::path data = installedDataFolder();
        if (data.empty())
            throw std::runtime_error("The working folder " + start.string() +
                                     " has no resources.cfg, and Zelvane's installed data was not found.");
        runFolder = settings.userFolder;
        if (runFolder.empty())
            throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set, so there is no user folder");
        notes = prepareUserFolder(runFolder, data);
        // This must happen before current_path changes, while relative names still mean what they
        // meant at the start.
        const std::string absolute = absoluteRemoteSelection(settings.remoteText, start);
        if (absolute != settings.remoteText)
        {
            settings.remoteText = absolute;
            settings.remote = parseRemoteSelection(absolute.c_str());
            notes.push_back(std::string("Zelvane: ") + kRemoteEnvironmentVariable + "=" + absolute +
                            " (the file as named from " + start.string() + ")");
        }
        fs::current_path(runFolder, error);
        if (error)
            throw std::runtime_error("Cannot enter the user folder " + runFolder.string() + ": " + error.message());
        // The note is inserted at the front, so the user-folder line comes before the notes from
        // prepareUserFolder and the remote.
        notes.insert(notes.begin(), "Zelvane: user folder " + runFolder.string() +
                                        " (the working folder has no resources.cfg); installed data " + data.string());
    }
    // The kept room lives in the user folder, which a run elsewhere may not have made yet.
    const fs::path roomFolder = fs::path(settings.roomFile).parent_path();
    // Only a room file directly in the user folder, as with --keep-room, gets its folder made. The
    // emptiness check matters because an empty roomFile has an empty parent, which would equal an
    // empty userFolder.
    if (!settings.roomFile.empty() && roomFolder == settings.userFolder)
    {
        fs::create_directories(roomFolder, error);
        if (error)
            throw std::runtime_error("Cannot make the user folder " + roomFolder.string() + ": " + error.message());
    }
    // This runs last because the demonstration's trace is named from the chosen runFolder.
    if (settings.demo)
        notes.push_back(applyDemonstration(settings, runFolder));
    return notes;
}
