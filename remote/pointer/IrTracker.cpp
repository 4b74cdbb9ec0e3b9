#include "remote/pointer/IrTracker.h"

#include <cmath>

namespace
{
void boxSize(const IrTracker& tracker, std::int32_t& width, std::int32_t& height)
{
    if (tracker.aspect == 1)
    {
        width = kIrBoxWidth16x9;
        height = kIrBoxHeight16x9;
    }
    else
    {
        width = kIrBoxWidth4x3;
        height = kIrBoxHeight4x3;
    }
}

void cancelRoll(IrTracker& tracker)
{
    if (tracker.roll == 0.0f)
    {
        for (IrDot& dot : tracker.dots)
        {
            dot.x = static_cast<std::uint32_t>(dot.rx);
            dot.y = static_cast<std::uint32_t>(dot.ry);
        }
        return;
    }
    const float angle = tracker.roll * 0.017453292f;
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    for (IrDot& dot : tracker.dots)
    {
        if (!dot.visible)
            continue;
        const float dx = static_cast<float>(dot.rx - 512);
        const float dy = static_cast<float>(dot.ry - 384);
        const float turnedX = c * dx - s * dy;
        const float turnedY = s * dx + c * dy;
        dot.x = static_cast<std::uint32_t>(static_cast<std::int32_t>(turnedX) + 512);
        dot.y = static_cast<std::uint32_t>(static_cast<std::int32_t>(turnedY) + 384);
    }
}

void reorder(IrTracker& tracker)
{
    for (IrDot& dot : tracker.dots)
        dot.order = 0;
    for (std::uint8_t rank = 1; rank <= 4; ++rank)
    {
        int pick = -1;
        for (int i = 0; i < 4; ++i)
        {
            if (tracker.dots[i].visible && tracker.dots[i].order == 0)
            {
                pick = i;
                break;
            }
        }
        if (pick < 0)
            return;
        for (int i = 0; i < 4; ++i)
        {
            const IrDot& dot = tracker.dots[i];
            if (dot.visible && dot.order == 0 && dot.x < tracker.dots[pick].x)
                pick = i;
        }
        tracker.dots[pick].order = rank;
    }
}

float firstPairDistance(const IrTracker& tracker)
{
    int first = -1;
    int second = -1;
    for (int i = 0; i < 4; ++i)
    {
        if (!tracker.dots[i].visible)
            continue;
        if (first < 0)
            first = i;
        else if (second < 0)
            second = i;
    }
    if (first < 0 || second < 0)
        return 0.0f;
    const std::int32_t dx =
        static_cast<std::int32_t>(tracker.dots[first].x) - static_cast<std::int32_t>(tracker.dots[second].x);
    const std::int32_t dy =
        static_cast<std::int32_t>(tracker.dots[first].y) - static_cast<std::int32_t>(tracker.dots[second].y);
    const std::int64_t squared = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
    return std::sqrt(static_cast<float>(squared));
}

// Accepts a candidate inside the screen box and removes the box offset from it.
bool boxCheck(const IrTracker& tracker, std::int32_t& px, std::int32_t& py)
{
    std::int32_t width, height;
    boxSize(tracker, width, height);
    const std::int32_t x0 = (kIrCameraWidth - width) / 2 + tracker.offset[0];
    const std::int32_t y0 = (kIrCameraHeight - height) / 2 + tracker.offset[1];
    if (px < x0 || px > x0 + width || py < y0 || py > y0 + height)
        return false;
    px -= tracker.offset[0];
    py -= tracker.offset[1];
    return true;
}

void storeVirtual(IrTracker& tracker, std::int32_t px, std::int32_t py)
{
    std::int32_t width, height;
    boxSize(tracker, width, height);
    px -= (kIrCameraWidth - width) / 2;
    py -= (kIrCameraHeight - height) / 2;
    tracker.x = static_cast<std::int32_t>(static_cast<float>(px) / static_cast<float>(width) *
                                          static_cast<float>(tracker.vres[0]));
    tracker.y = static_cast<std::int32_t>(static_cast<float>(py) / static_cast<float>(height) *
                                          static_cast<float>(tracker.vres[1]));
}
} // namespace

void setBarPosition(IrTracker* tracker, std::int32_t position)
{
    if (tracker == nullptr)
        return;
    tracker->barPosition = position;
    if (position != 0 && position != 1)
        return;
    tracker->offset[0] = 0;
    if (tracker->aspect == 0)
        tracker->offset[1] = position == 0 ? kIrBarAboveOffset4x3 : kIrBarBelowOffset4x3;
    else if (tracker->aspect == 1)
        tracker->offset[1] = position == 0 ? kIrBarAboveOffset16x9 : kIrBarBelowOffset16x9;
}

void setScreen4x3(IrTracker* tracker)
{
    if (tracker == nullptr)
        return;
    tracker->aspect = 0;
    tracker->vres[0] = kIrBoxWidth4x3;
    tracker->vres[1] = kIrBoxHeight4x3;
    setBarPosition(tracker, tracker->barPosition);
}

void setScreen16x9(IrTracker* tracker)
{
    if (tracker == nullptr)
        return;
    tracker->aspect = 1;
    tracker->vres[0] = kIrBoxWidth16x9;
    tracker->vres[1] = kIrBoxHeight16x9;
    setBarPosition(tracker, tracker->barPosition);
}

namespace
{
// The update by the count of visible dots.

void updateNoDot(IrTracker& t)
{
    t.state = 0;
    for (IrDot& dot : t.dots)
        dot.order = 0;
    t.x = 0;
    t.y = 0;
    t.z = 0.0f;
}

void updateOneDot(IrTracker& t)
{
    cancelRoll(t);
    const IrDot* seen = nullptr;
    for (const IrDot& dot : t.dots)
    {
        if (dot.visible)
        {
            seen = &dot;
            break;
        }
    }
    if (t.state < 2)
    {
        storeVirtual(t, static_cast<std::int32_t>(seen->x), static_cast<std::int32_t>(seen->y));
        return;
    }
    // A pair is known: put the lost partner where the known distance says and aim between the two.
    std::int32_t partnerX = 0;
    if (seen->order == 1 || seen->order == 2)
    {
        const float partner =
            seen->order == 1 ? static_cast<float>(seen->x) + t.distance : static_cast<float>(seen->x) - t.distance;
        // A dot turned past the image's left edge has wrapped to a huge unsigned x: its partner lies far
        // outside any box (and outside int), so there is no candidate.
        if (!(partner > -2147483648.0f && partner < 2147483648.0f))
            return;
        partnerX = static_cast<std::int32_t>(partner);
    }
    std::int32_t px =
        static_cast<std::int32_t>((static_cast<std::int64_t>(static_cast<std::int32_t>(seen->x)) + partnerX) / 2);
    std::int32_t py = static_cast<std::int32_t>(seen->y);
    if (boxCheck(t, px, py))
        storeVirtual(t, px, py);
}

void updateSeveralDots(IrTracker& t, std::uint8_t count, std::uint8_t previousCount)
{
    t.state = 2;
    cancelRoll(t);
    if (count > previousCount)
    {
        reorder(t);
        t.x = 0;
        t.y = 0;
    }
    t.distance = firstPairDistance(t);
    t.z = 1023.0f - t.distance;
    std::int32_t sumX = 0;
    std::int32_t sumY = 0;
    for (const IrDot& dot : t.dots)
    {
        if (!dot.visible)
            continue;
        sumX += static_cast<std::int32_t>(dot.x);
        sumY += static_cast<std::int32_t>(dot.y);
    }
    std::int32_t px = sumX / count;
    std::int32_t py = sumY / count;
    if (boxCheck(t, px, py))
        storeVirtual(t, px, py);
}
} // namespace

void updateIrTracker(IrTracker* tracker)
{
    if (tracker == nullptr)
        return;
    IrTracker& t = *tracker;
    const std::uint8_t previousCount = t.numDots;
    std::uint8_t count = 0;
    for (const IrDot& dot : t.dots)
        if (dot.visible)
            ++count;
    t.numDots = count;

    if (count == 0)
        updateNoDot(t);
    else if (count == 1)
        updateOneDot(t);
    else
        updateSeveralDots(t, count, previousCount);
}

float smoothIrDepth(float smoothedDepth, const IrTracker& tracker)
{
    if (tracker.numDots > 1)
        return smoothedDepth + (tracker.z - smoothedDepth) * 0.05f;
    return smoothedDepth;
}
