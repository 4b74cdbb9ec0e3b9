#include "room/CollisionAnswer.h"

#include "physics/Body.h"
#include "physics/Contact.h"
#include "physics/Geometry.h"
#include "physics/World.h"

Ogre::Vector3 heldPushForce(Ogre::Real mass, const Ogre::Vector3& handAcceleration, bool heldIsSecond)
{
    Ogre::Vector3 push;
    for (int i = 0; i < 3; ++i)
    {
        // Each product is a float, so each is rounded to single precision on its own.
        const float inWorldUnits = handAcceleration[i] * kPushConstant;
        float force = inWorldUnits * mass;
        if (heldIsSecond)
            force = force * kSecondBodyPushFactor;
        push[i] = force;
    }
    return push;
}

namespace
{

bool isHeld(const OgreOde::Body* body, const HeldState& held)
{
    return body && held.heldNode && body->getParentSceneNode() == held.heldNode;
}

// The held body met `other`, which belongs to `otherBody` (null: static geometry).
void noteTouch(const HeldState& held, const OgreOde::Geometry* other, const OgreOde::Body* otherBody)
{
    if (held.touches)
        held.touches->touched(other, otherBody ? otherBody->getLinearVelocity() : Ogre::Vector3::ZERO);
}

bool ordinaryContact(OgreOde::Contact* contact)
{
    contact->setCoulombFriction(kContactFriction);
    contact->setBouncyness(kContactBounce);
    return true;
}

} // namespace

bool answerCollision(OgreOde::Contact* contact, const HeldState& held)
{
    OgreOde::Geometry* first = contact->getFirstGeometry();
    OgreOde::Geometry* second = contact->getSecondGeometry();
    if (!second)
        return ordinaryContact(contact);
    OgreOde::Body* b1 = first ? first->getBody() : nullptr;
    OgreOde::Body* b2 = second->getBody();

    if (isHeld(b1, held))
    {
        // The held object rests on static geometry like anything else.
        if (!b2)
        {
            noteTouch(held, second, nullptr);
            return ordinaryContact(contact);
        }
        if (OgreOde::World::areConnected(b2, b1))
            return false;
        noteTouch(held, second, b2);
        b2->addForceAt(heldPushForce(b1->getMass().getMassValue(), held.handAcceleration, false),
                       contact->getPosition());
        return false;
    }
    if (isHeld(b2, held))
    {
        if (!b1)
        {
            noteTouch(held, first, nullptr);
            return ordinaryContact(contact);
        }
        if (OgreOde::World::areConnected(b2, b1))
            return false;
        noteTouch(held, first, b1);
        b1->addForceAt(heldPushForce(b2->getMass().getMassValue(), held.handAcceleration, true),
                       contact->getPosition());
        return false;
    }
    return ordinaryContact(contact);
}
