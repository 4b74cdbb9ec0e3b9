#include "tests/remote/RemoteFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct KitNotice
{
    unsigned changed;
    wiimote_state state;
};

// A connected remote over a ManualSource whose notices are all collected.
struct KitFixture : ::testing::Test
{
    void SetUp() override
    {
        auto owned = std::make_unique<ManualSource>();
        source = owned.get();
        remote = std::make_unique<wiimote>(std::move(owned));
        remote->setChangeHandler(
            [this](wiimote&, unsigned changed, const wiimote_state& state) {
                notices.push_back({changed, state});
            },
            mask);
        ASSERT_TRUE(remote->connectFirstRemote());
    }
    unsigned mask = 0xFFFFFFFF;
    ManualSource* source = nullptr;
    std::unique_ptr<wiimote> remote;
    std::vector<KitNotice> notices;
};

void accel(ManualSource& source, float x, float y, float z)
{
    RemoteReport r;
    r.hasAccel = true;
    r.accel[0] = x;
    r.accel[1] = y;
    r.accel[2] = z;
    source.sink->remoteReport(r);
}
} // namespace

// Each row is one acceleration update and what the snapshot says after it.
TEST_F(KitFixture, OrientationEstimateAndAgeBand)
{
    struct Step
    {
        float x, y, z;
        unsigned age;
        bool renewed;
    };
    const Step steps[] = {
        {0, 0, 1.3f, 1, false},   // 1.69 g^2: outside
        {0, 0, 1.0f, 1, false},   // first inside: not yet trusted
        {0, 0.6f, 0.8f, 0, true}, // second inside in a row: renewed
        {0, 0, 1.0f, 0, true},    // and every further one
        {0, 0, 0.89f, 1, false},  // 0.7921: just below the band
        {0, 0, 0.9f, 1, false},   // 0.81: inside, first again
        {0, 0, 1.09f, 0, true},   // 1.1881: inside, second
        {0, 0, 1.1f, 1, false},   // 1.21: just above
        {0, 0, 1.15f, 2, false},  // each update outside adds one
        {3, 0, 0, 3, false},
    };
    float lastX = 0, lastY = 0, lastZ = 1;
    for (const Step& step : steps)
    {
        notices.clear();
        accel(*source, step.x, step.y, step.z);
        remote->updateSnapshot();
        const wiimote_state& s = remote->snapshot();
        EXPECT_EQ(s.orientationAge, step.age) << step.x << " " << step.y << " " << step.z;
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ((notices[0].changed & RemoteOrientationChanged) != 0, step.renewed) << step.z;
        if (step.renewed)
        {
            const float length = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
            lastX = step.x / length;
            lastY = step.y / length;
            lastZ = step.z / length;
        }
        EXPECT_FLOAT_EQ(s.orientationX, lastX);
        EXPECT_FLOAT_EQ(s.orientationY, lastY);
        EXPECT_FLOAT_EQ(s.orientationZ, lastZ);
    }
}

TEST_F(KitFixture, ChangeBitsPerReportPart)
{
    source->report(0, 0, 0, 1, {{400, 380}, {620, 382}, {-1, 0}, {-1, 0}});
    notices.clear();

    struct Case
    {
        const char* what;
        std::uint16_t buttons;
        float az;
        std::vector<std::pair<int, int>> dots;
        unsigned expected;
    };
    // The previous row is the base of the next; the second same-band update renews the estimate (0x80).
    const Case cases[] = {
        {"nothing new but the estimate", 0, 1, {{400, 380}, {620, 382}, {-1, 0}, {-1, 0}}, RemoteOrientationChanged},
        {"a button",
         RemoteButtonA,
         1,
         {{400, 380}, {620, 382}, {-1, 0}, {-1, 0}},
         RemoteButtonsChanged | RemoteOrientationChanged},
        {"acceleration",
         RemoteButtonA,
         1.05f,
         {{400, 380}, {620, 382}, {-1, 0}, {-1, 0}},
         RemoteAccelChanged | RemoteOrientationChanged},
        {"a dot moves",
         RemoteButtonA,
         1.05f,
         {{401, 380}, {620, 382}, {-1, 0}, {-1, 0}},
         RemoteIrChanged | RemoteOrientationChanged},
        {"a dot vanishes",
         RemoteButtonA,
         1.05f,
         {{401, 380}, {-1, 0}, {-1, 0}, {-1, 0}},
         RemoteIrChanged | RemoteOrientationChanged},
    };
    for (const Case& c : cases)
    {
        notices.clear();
        source->report(c.buttons, 0, 0, c.az, c.dots);
        ASSERT_EQ(notices.size(), 1u) << c.what;
        EXPECT_EQ(notices[0].changed, c.expected) << c.what;
    }
    EXPECT_EQ(notices[0].state.irDots[1].rawX, 620) << "an invisible dot keeps its last position";
    EXPECT_FALSE(notices[0].state.irDots[1].visible);

    notices.clear();
    remote->showLeds(0x0E);
    EXPECT_TRUE(notices.empty()) << "LED changes are told with the next report";
    source->report(RemoteButtonA, 0, 0, 2.0f, {{401, 380}});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].changed, RemoteLedsChanged | RemoteAccelChanged);

    notices.clear();
    source->sink->remoteMotionPlusDetected();
    source->sink->remoteConnectionLost();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].changed, unsigned(RemoteMotionPlusDetected));
    EXPECT_EQ(notices[1].changed, unsigned(RemoteConnectionLost));
    EXPECT_FALSE(remote->isConnected());
}

TEST_F(KitFixture, TriggerMaskFiltersNotices)
{
    remote->setChangeHandler(
        [this](wiimote&, unsigned changed, const wiimote_state& state) {
            notices.push_back({changed, state});
        },
        0x1FE);
    source->sink->remoteMotionPlusDetected();
    EXPECT_TRUE(notices.empty()) << "a detection alone does not meet the program's mask";
    EXPECT_TRUE(remote->motionPlusDetected());
    source->report(RemoteButtonB);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].state.buttons, RemoteButtonB) << "the handler gets the new state";
}

TEST_F(KitFixture, SnapshotChangesOnlyWhenRefreshed)
{
    source->report(RemoteButtonA, 0.1f, 0.2f, 0.9f, {{10, 20}});
    EXPECT_EQ(remote->snapshot().buttons, 0);
    EXPECT_FALSE(remote->snapshot().irDots[0].visible);
    remote->updateSnapshot();
    EXPECT_EQ(remote->snapshot().buttons, RemoteButtonA);
    EXPECT_EQ(remote->snapshot().accelY, 0.2f);
    EXPECT_EQ(remote->snapshot().irDots[0].rawX, 10);
    remote->disconnect();
    EXPECT_FALSE(remote->isConnected());
    EXPECT_EQ(remote->snapshot().buttons, 0);
}

TEST_F(KitFixture, MotionPlusRatesOnlyWhenEnabledUnderTheExtensionReport)
{
    const float rates[3] = {12.5f, -3.0f, 0.4f};
    auto sendRates = [&]
    {
        source->report(0, 0, 0, 1, {}, rates);
        remote->updateSnapshot();
        return remote->snapshot().motionPlusYawRate;
    };
    EXPECT_EQ(sendRates(), 0.0f) << "no MotionPlus";

    remote->activateMotionPlus();
    EXPECT_EQ(source->motionPlusRequests, 0) << "nothing to switch on before detection";
    source->sink->remoteMotionPlusDetected();
    remote->activateMotionPlus();
    EXPECT_EQ(source->motionPlusRequests, 1);
    EXPECT_FALSE(remote->motionPlusEnabled()) << "activation returns before the MotionPlus answers";
    source->sink->remoteMotionPlusEnabled();
    EXPECT_TRUE(remote->motionPlusEnabled());
    EXPECT_EQ(sendRates(), 0.0f) << "enabled, but the report type has no extension data";

    remote->selectReportType(ReportType::IN_BUTTONS_ACCEL_IR_EXT, false);
    EXPECT_EQ(sendRates(), 12.5f);
    EXPECT_EQ(remote->snapshot().motionPlusPitchRate, -3.0f);
    EXPECT_EQ(remote->snapshot().motionPlusRollRate, 0.4f);

    source->sink->remoteMotionPlusRemoved();
    EXPECT_FALSE(remote->motionPlusEnabled());
    EXPECT_FALSE(remote->motionPlusDetected());
}

TEST_F(KitFixture, LedsSendOnlyChangesAndReportTypeNeedsAConnection)
{
    remote->showLeds(0x0E);
    remote->showLeds(0x0E);
    remote->showLeds(0x1F);
    EXPECT_EQ(source->ledWrites, (std::vector<unsigned>{0x0E, 0x0F}));
    EXPECT_EQ(remote->ledBits(), 0x0Fu);

    remote->disconnect();
    remote->selectReportType(ReportType::IN_BUTTONS_ACCEL_IR_EXT, false);
    EXPECT_EQ(remote->reportType(), ReportType::IN_BUTTONS);
}

TEST(Kit, ConnectFailsWhenTheSourceFindsNothing)
{
    auto owned = std::make_unique<ManualSource>();
    owned->failuresLeft = 1;
    ManualSource* source = owned.get();
    wiimote remote(std::move(owned));
    EXPECT_FALSE(remote.connectFirstRemote());
    EXPECT_FALSE(remote.isConnected());
    EXPECT_EQ(remote.connectFailure(), "manual source refused");
    EXPECT_TRUE(remote.connectFirstRemote());
    EXPECT_TRUE(remote.isConnected());
    EXPECT_EQ(source->opens, 2);
}
