#pragma once

// The room's answer to a contact: pure maths on the contact's bodies and what is held, behind one thin call. Render
// thread only: the physics step calls it, between the room's frames, with the held state of that moment.

#include "physics/Forward.h"
#include "room/HeldTouches.h"

#include <OgreVector.h>

namespace Ogre
{
class SceneNode;
}

/// What the contact answer needs from the frame listener, filled by the application for each contact.
struct HeldState
{
    /// The scene node held by the remote, or null when nothing is held.
    const Ogre::SceneNode* heldNode = nullptr;
    /// The hand's acceleration with gravity removed, in g, world axes.
    Ogre::Vector3 handAcceleration = Ogre::Vector3::ZERO;
    /// Where the held object's touches are noted (null: nowhere).
    HeldTouches* touches = nullptr;
};

/// Converts the hand's acceleration from g to world units / s^2.
constexpr float kPushConstant = 9.82f;
/// The push is this many times stronger when the held body is the second of the contact pair.
constexpr float kSecondBodyPushFactor = 10.0f;
/// Coulomb friction of an ordinary contact.
constexpr float kContactFriction = 8.0f;
/// Restitution of an ordinary contact (any incoming speed bounces).
constexpr float kContactBounce = 0.1f;

/// The force a held object of the given mass pushes another body with: each component a x 9.82 x mass, rounded to
/// single precision after each multiplication, then x 10 when the held body is the second of the pair.
Ogre::Vector3 heldPushForce(Ogre::Real mass, const Ogre::Vector3& handAcceleration, bool heldIsSecond);

/// The room's answer to one contact point (the body of the application's collision listener). A held body passes
/// through other bodies and pushes them at the contact point (no joint, false), except against static geometry such
/// as the floor, which supports it; bodies joined by a joint ignore each other (false); every other contact is an
/// ordinary one with friction 8 and bounce 0.1 (true: make a contact joint). What the held body meets, static geometry
/// included, is noted in `held.touches`.
bool answerCollision(OgreOde::Contact* contact, const HeldState& held);
