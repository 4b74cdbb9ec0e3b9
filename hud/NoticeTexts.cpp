/*
 * Builds the wording of the notices about added, returned and saved objects. folderForPeople
 * writes a folder as "~" or "~/rest" when it lies at or below home, and otherwise returns it
 * unchanged.
 */
#include "hud/NoticeTexts.h"

namespace fs = std::filesystem;

std::string addedNotice(const std::string& name, bool besideOthers)
{
    return name +
           (besideOthers ? " added beside the others above the floor's centre" : " added above the floor's centre") +
           ": step back (Down, or K with the mouse) to see it";
}

std::string putBackNotice(const std::string& name)
{
    return name + " left the room: put back on the floor in the middle";
}

std::string savedNotice(const std::string& file, const fs::path& folder, const fs::path& home)
{
    return "Saved " + file + " in " + folderForPeople(folder, home);
}

std::string folderForPeople(const fs::path& folder, const fs::path& home)
{
    const fs::path place = folder.lexically_normal();
    const fs::path base = home.lexically_normal();
    // An empty home, or a relative path on either side, gives the folder back as it was given.
    if (base.empty() || !base.is_absolute() || !place.is_absolute())
        return folder.string();
    // Compared by whole names, so that /home/ann2 is not taken for a folder below /home/ann.
    auto p = place.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p)
    {
        // lexically_normal keeps an empty last element for a path ending in a separator, so that
        // element is skipped instead of compared.
        if (b->empty() && std::next(b) == base.end())
            break; // a trailing separator in HOME
        if (p == place.end() || *p != *b)
            return folder.string();
    }
    fs::path rest;
    for (; p != place.end(); ++p)
        if (!p->empty())
            rest /= *p;
    // For example, folder /home/ann/pics with home /home/ann gives "~/pics", and the home folder
    // itself gives "~".
    return rest.empty() ? "~" : "~/" + rest.string();
}
