#include "remote/dialog/RetryDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Restores an environment variable when the test ends.
class SavedVariable
{
public:
    explicit SavedVariable(const char* name) : mName(name)
    {
        if (const char* value = std::getenv(name))
        {
            mHad = true;
            mValue = value;
        }
    }
    ~SavedVariable()
    {
        if (mHad)
            setenv(mName, mValue.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mValue;
};
} // namespace

TEST(RetryDialogTest, WithoutADisplayItSaysSoAndCancels)
{
    SavedVariable display("DISPLAY");
    SavedVariable wayland("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(showRetryDialog(), RetryAnswer::Cancel);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No Wii Remote connected! Please connect and retry."), std::string::npos) << said;
    EXPECT_NE(said.find("--mouse"), std::string::npos) << "how to go on without a remote: " << said;
}
