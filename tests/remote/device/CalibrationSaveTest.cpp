// Saving the accelerometer calibration with the room file's care: the file a link names is the one updated, and a
// file kept with permissions of its own keeps them.

#include "remote/device/AccelCalibration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

TEST(CalibrationSaveTest, ALinkedFileIsUpdatedThroughItsLinkKeepingItsPermissions)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zelvane-calibration-care";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "kept");
    const std::string path = calibrationPath(folder.string(), "00:1F:32:AA:BB:CC");
    const std::filesystem::path kept = folder / "kept" / "mine.calibration";
    std::ofstream(kept) << "{}";
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    std::filesystem::create_symlink(kept, path);

    std::vector<AccelCalibrationLearner::Pose> poses(1);
    poses[0].counts[2] = 104;
    poses[0].weight = 2;
    std::string error;
    ASSERT_TRUE(saveCalibration(path, "00:1F:32:AA:BB:CC", poses, fitAccelCalibration(poses), error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays";
    EXPECT_EQ(loadCalibration(kept.string(), error).size(), 1u) << error;
    struct stat status;
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A folder that cannot hold the file: the reason names the file and the system's words for the error.
    EXPECT_FALSE(saveCalibration("/proc/zelvane-none/remote.calibration", "00:1F:32:AA:BB:CC", poses,
                                 fitAccelCalibration(poses), error));
    EXPECT_NE(error.find("/proc/zelvane-none"), std::string::npos) << error;
    std::filesystem::remove_all(folder);
}
