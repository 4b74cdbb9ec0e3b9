#pragma once

// What the held object touched, frame by frame, so that the hand can feel it strike something: a strike is a new
// touch met fast. The held object passes through other bodies, and deep inside one the contacts come and go, so a
// touch that broke off only a moment ago is still the same touch: passing through a ball is one knock, not two.

#include "physics/Forward.h"

#include <OgreVector.h>

#include <utility>
#include <vector>

/// A new touch is a strike when the held object and what it touched move this fast against each other, in world
/// units per second. The view is about 110 units wide at the room's middle and an object some 5 to 20 units: setting
/// one down beside another or carrying it at an easy pace stays below; a swing across the view in two seconds or
/// less, a knock, goes over.
constexpr float kStrikeSpeed = 60.0f;
/// A touch of the same thing within this many seconds of the last one is not new.
constexpr double kTouchMemorySeconds = 0.25;

/// True when a held object moving at `heldVelocity` meets something moving at `otherVelocity` hard enough to feel.
bool isStrike(const Ogre::Vector3& heldVelocity, const Ogre::Vector3& otherVelocity);

/// The held object's touches in this frame's physics steps and in the moments before.
class HeldTouches
{
public:
    /// A frame's physics steps begin at `now` (seconds on the session's clock, never going back).
    void beginFrame(double now);
    /// In a step: the held object met `other` (another body's geometry, or static geometry such as the floor), which
    /// moved at `otherVelocity` (zero for static geometry). Only the first contact with each in a frame is kept.
    void touched(const OgreOde::Geometry* other, const Ogre::Vector3& otherVelocity);
    /// After the steps: a touch new in this frame is a strike for the held object moving at `heldVelocity`.
    bool struck(const Ogre::Vector3& heldVelocity) const;
    /// Forgets every touch: the next object held starts with none.
    void clear();

private:
    struct Touch
    {
        const OgreOde::Geometry* other;
        Ogre::Vector3 otherVelocity;
    };
    bool touchedRecently(const OgreOde::Geometry* other) const;

    double mNow = 0;
    std::vector<Touch> mThisFrame;
    /// Each thing touched before this frame and when last; compared only, never followed (it may be gone).
    std::vector<std::pair<const OgreOde::Geometry*, double>> mRecent;
};
