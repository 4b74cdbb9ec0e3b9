#pragma once

// The words of the notices, apart from the overlay that shows them.

#include <filesystem>
#include <string>

/// The caption while the demonstration plays.
constexpr const char* kDemonstrationCaption = "Demonstration (Esc quits)";
/// The caption once the demonstration's recording has played to its end.
constexpr const char* kDemonstrationOverCaption = "Demonstration over";

/// Where to look for an object just added: above the floor's centre, out of the start camera's view.
/// `besideOthers`: it was put beside objects already floating there.
std::string addedNotice(const std::string& name, bool besideOthers);

/// An object that left the room (under the floor, beyond its edges) was put back on the floor in its middle.
std::string putBackNotice(const std::string& name);

/// "Saved FILE in FOLDER", the folder with "~" for the home folder `home` (empty: none).
std::string savedNotice(const std::string& file, const std::filesystem::path& folder,
                        const std::filesystem::path& home);

/// `folder` as a person writes it: "~" for `home`, "~/rest" below it; otherwise unchanged. Empty `home`: unchanged.
std::string folderForPeople(const std::filesystem::path& folder, const std::filesystem::path& home);
