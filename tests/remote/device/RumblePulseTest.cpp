// The motor's pulses on a clock of the test's own: when the motor runs after a series of requests.
#include "remote/device/RumblePulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Request
{
    double at;
    double seconds;
};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kForever = std::numeric_limits<double>::infinity();
} // namespace

TEST(RumblePulseTest, OnePulseAtATimeAndAStopEndsIt)
{
    struct Case
    {
        const char* what;
        std::vector<Request> requests;               ///< in turn
        std::vector<std::pair<double, bool>> probes; ///< (time, motor on) after all requests
        double endsAt;                               ///< of the pulse running at the first probe; negative: none
    };
    const Case cases[] = {
        {"a pulse runs from its start to its end", {{1.0, 0.2}}, {{1.0, true}, {1.19, true}, {1.2, false}}, 1.2},
        {"nothing asked, nothing runs", {}, {{0.0, false}, {5.0, false}}, -1},
        {"a request during a pulse neither stacks nor extends it",
         {{1.0, 0.2}, {1.1, 0.5}, {1.19, 3.0}},
         {{1.1, true}, {1.2, false}, {1.5, false}},
         1.2},
        {"a request at the end starts the next pulse", {{1.0, 0.2}, {1.2, 0.3}}, {{1.2, true}, {1.5, false}}, 1.5},
        {"0 stops the running pulse at once", {{1.0, 0.2}, {1.05, 0}}, {{1.05, false}, {1.1, false}}, -1},
        {"a negative request stops it too", {{1.0, 5.0}, {2.0, -1}}, {{2.0, false}}, -1},
        {"after a stop a new pulse starts", {{1.0, 5.0}, {1.1, 0}, {1.2, 0.1}}, {{1.2, true}, {1.3, false}}, 1.3},
        {"a stop with nothing running changes nothing", {{1.0, 0}, {1.5, 0.1}}, {{1.55, true}, {1.6, false}}, 1.6},
        {"not a number is ignored", {{1.0, 0.2}, {1.1, kNaN}}, {{1.1, true}, {1.2, false}}, 1.2},
        {"not a number starts nothing", {{1.0, kNaN}}, {{1.0, false}}, -1},
        {"a pulse for ever is cut",
         {{1.0, kForever}},
         {{1.0, true}, {1.0 + RumblePulse::kLongestSeconds, false}},
         1.0 + RumblePulse::kLongestSeconds},
    };
    for (const Case& c : cases)
    {
        RumblePulse pulse;
        for (const Request& r : c.requests)
            pulse.request(r.at, r.seconds);
        for (const auto& probe : c.probes)
            EXPECT_EQ(pulse.on(probe.first), probe.second) << c.what << ", at " << probe.first;
        ASSERT_FALSE(c.probes.empty());
        EXPECT_DOUBLE_EQ(pulse.endsAt(c.probes.front().first), c.endsAt) << c.what;
    }
}

// Requests from another thread pile up until the reading thread takes them; taken together they must leave the
// pulse as taking them one by one would.
TEST(RumblePulseTest, RequestsTakenTogetherActAsInTurn)
{
    const std::vector<std::vector<double>> series = {
        {0.2},
        {0.2, 0.5},
        {0.2, 0},
        {0, 0.2},
        {0.2, 0, 0.4},
        {0, 0.3, 0.6},
        {0.3, kNaN},
        {kNaN, 0.3},
        {-1, 0.1},
        {0.5, 0, 0},
        {0, 0},
        {},
        {0.1, 0.2, -1, 0.7, 0, 0.4, 0.9},
    };
    // Taken while nothing runs, and while a long pulse runs.
    for (const bool running : {false, true})
        for (const std::vector<double>& requests : series)
        {
            RumblePulse inTurn;
            RumblePulse together;
            if (running)
            {
                inTurn.request(0.0, 5.0);
                together.request(0.0, 5.0);
            }
            RumbleRequests pending;
            for (double seconds : requests)
            {
                inTurn.request(1.0, seconds);
                pending.add(seconds);
            }
            pending.applyTo(together, 1.0);
            std::string named;
            for (double seconds : requests)
                named += std::to_string(seconds) + " ";
            for (double at : {1.0, 1.05, 1.15, 1.25, 1.35, 1.45, 1.55, 1.65, 1.75, 1.85, 1.95, 4.0, 6.0})
                EXPECT_EQ(together.on(at), inTurn.on(at)) << (running ? "running, " : "idle, ") << named << "at " << at;

            // Taken once: a later take, after every pulse has ended, starts nothing.
            pending.applyTo(together, 8.0);
            EXPECT_FALSE(together.on(8.0)) << named;
        }
}
