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
            return ordinaryContact(contact);
        if (OgreOde::World::areConnected(b2, b1))
            return false;
        b2->addForceAt(heldPushForce(b1->getMass().getMassValue(), held.handAcceleration, false),
                       contact->getPosition());
        return false;
    }
    if (b1 && isHeld(b2, held))
    {
        if (OgreOde::World::areConnected(b2, b1))
            return false;
        b1->addForceAt(heldPushForce(b2->getMass().getMassValue(), held.handAcceleration, true),
                       contact->getPosition());
        return false;
    }
    return ordinaryContact(contact);
}
