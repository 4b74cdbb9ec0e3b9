#include "physics/Contact.h"

namespace OgreOde
{

Contact::Contact(dContact* contact, Geometry* first, Geometry* second)
    : mContact(contact), mFirst(first), mSecond(second)
{
}

Ogre::Vector3 Contact::getPosition() const
{
    const dReal* p = mContact->geom.pos;
    return Ogre::Vector3(static_cast<Ogre::Real>(p[0]), static_cast<Ogre::Real>(p[1]), static_cast<Ogre::Real>(p[2]));
}

Ogre::Vector3 Contact::getNormal() const
{
    const dReal* n = mContact->geom.normal;
    return Ogre::Vector3(static_cast<Ogre::Real>(n[0]), static_cast<Ogre::Real>(n[1]), static_cast<Ogre::Real>(n[2]));
}

Ogre::Real Contact::getPenetrationDepth() const
{
    return static_cast<Ogre::Real>(mContact->geom.depth);
}

void Contact::setCoulombFriction(Ogre::Real mu)
{
    mContact->surface.mu = mu;
}

void Contact::setBouncyness(Ogre::Real bouncyness, Ogre::Real velocity)
{
    mContact->surface.mode |= dContactBounce;
    mContact->surface.bounce = bouncyness;
    mContact->surface.bounce_vel = velocity;
}

CollisionListener::~CollisionListener() = default;

} // namespace OgreOde
