#include "room/HeldTouches.h"

#include <algorithm>

bool isStrike(const Ogre::Vector3& heldVelocity, const Ogre::Vector3& otherVelocity)
{
    return (heldVelocity - otherVelocity).squaredLength() >= kStrikeSpeed * kStrikeSpeed;
}

void HeldTouches::beginFrame(double now)
{
    for (const Touch& touch : mThisFrame)
    {
        const auto known = std::find_if(mRecent.begin(), mRecent.end(),
                                        [&](const auto& recent) { return recent.first == touch.other; });
        if (known == mRecent.end())
            mRecent.emplace_back(touch.other, mNow);
        else
            known->second = mNow;
    }
    mThisFrame.clear();
    mNow = now;
    mRecent.erase(std::remove_if(mRecent.begin(), mRecent.end(),
                                 [now](const auto& recent) { return now - recent.second > kTouchMemorySeconds; }),
                  mRecent.end());
}

void HeldTouches::touched(const OgreOde::Geometry* other, const Ogre::Vector3& otherVelocity)
{
    const auto seen =
        std::find_if(mThisFrame.begin(), mThisFrame.end(), [other](const Touch& t) { return t.other == other; });
    if (seen == mThisFrame.end())
        mThisFrame.push_back({other, otherVelocity});
}

bool HeldTouches::struck(const Ogre::Vector3& heldVelocity) const
{
    return std::any_of(mThisFrame.begin(), mThisFrame.end(),
                       [&](const Touch& t)
                       { return !touchedRecently(t.other) && isStrike(heldVelocity, t.otherVelocity); });
}

void HeldTouches::clear()
{
    mThisFrame.clear();
    mRecent.clear();
}

bool HeldTouches::touchedRecently(const OgreOde::Geometry* other) const
{
    return std::any_of(mRecent.begin(), mRecent.end(), [other](const auto& recent) { return recent.first == other; });
}
