#include "physics/Body.h"

#include "physics/World.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

namespace OgreOde
{

const Ogre::String Body::MovableType = "OgreOde::Body";

namespace
{

Ogre::String uniqueBodyName(const Ogre::String& name)
{
    static unsigned long sCounter = 0;
    return name.empty() ? "OgreOde::Body" + Ogre::StringConverter::toString(++sCounter) : name;
}

Ogre::Vector3 toVector(const dReal* v)
{
    return Ogre::Vector3(static_cast<Ogre::Real>(v[0]), static_cast<Ogre::Real>(v[1]), static_cast<Ogre::Real>(v[2]));
}

} // namespace

Body::Body(World* world, const Ogre::String& name)
    : Ogre::MovableObject(uniqueBodyName(name)), mWorld(world), mBody(dBodyCreate(world->getWorldID()))
{
    dBodySetData(mBody, this);
    dMassSetParameters(&mMass.getRecord(), 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
    dBodySetMass(mBody, &mMass.getRecord());
    // The listener's contact answer must be the only source of contact behaviour: no damping, no sleeping by default.
    dBodySetAutoDisableFlag(mBody, dWorldGetAutoDisableFlag(world->getWorldID()));
    mWorld->_registerBody(this);
}

Body::~Body()
{
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->detachObject(this);
    mWorld->_unregisterBody(this);
    dBodyDestroy(mBody);
}

void Body::setMass(const Mass& mass)
{
    mMass = mass;
    dBodySetMass(mBody, &mMass.getRecord());
}

void Body::setPosition(const Ogre::Vector3& position)
{
    dBodySetPosition(mBody, position.x, position.y, position.z);
    mDrawPosition = position;
    pushToNode();
}

void Body::setOrientation(const Ogre::Quaternion& orientation)
{
    const dQuaternion q = {orientation.w, orientation.x, orientation.y, orientation.z};
    dBodySetQuaternion(mBody, q);
    mDrawOrientation = orientation;
    pushToNode();
}

void Body::setLinearVelocity(const Ogre::Vector3& velocity)
{
    dBodySetLinearVel(mBody, velocity.x, velocity.y, velocity.z);
}

Ogre::Vector3 Body::getLinearVelocity() const
{
    return toVector(dBodyGetLinearVel(mBody));
}

void Body::setAngularVelocity(const Ogre::Vector3& velocity)
{
    dBodySetAngularVel(mBody, velocity.x, velocity.y, velocity.z);
}

Ogre::Vector3 Body::getAngularVelocity() const
{
    return toVector(dBodyGetAngularVel(mBody));
}

void Body::setForce(const Ogre::Vector3& force)
{
    dBodySetForce(mBody, force.x, force.y, force.z);
}

Ogre::Vector3 Body::getForce() const
{
    return toVector(dBodyGetForce(mBody));
}

void Body::setTorque(const Ogre::Vector3& torque)
{
    dBodySetTorque(mBody, torque.x, torque.y, torque.z);
}

Ogre::Vector3 Body::getTorque() const
{
    return toVector(dBodyGetTorque(mBody));
}

void Body::addForce(const Ogre::Vector3& force)
{
    dBodyAddForce(mBody, force.x, force.y, force.z);
}

void Body::addForceAt(const Ogre::Vector3& force, const Ogre::Vector3& point)
{
    dBodyAddForceAtPos(mBody, force.x, force.y, force.z, point.x, point.y, point.z);
}

void Body::setAffectedByGravity(bool on)
{
    dBodySetGravityMode(mBody, on ? 1 : 0);
}

bool Body::getAffectedByGravity() const
{
    return dBodyGetGravityMode(mBody) != 0;
}

void Body::wake()
{
    dBodyEnable(mBody);
    mMoved = true;
}

bool Body::isAwake() const
{
    return dBodyIsEnabled(mBody) != 0;
}

void Body::updateDrawState()
{
    if (!dBodyIsEnabled(mBody))
        return;
    const dReal* p = dBodyGetPosition(mBody);
    const dReal* q = dBodyGetQuaternion(mBody);
    mDrawPosition =
        Ogre::Vector3(static_cast<Ogre::Real>(p[0]), static_cast<Ogre::Real>(p[1]), static_cast<Ogre::Real>(p[2]));
    mDrawOrientation = Ogre::Quaternion(static_cast<Ogre::Real>(q[0]), static_cast<Ogre::Real>(q[1]),
                                        static_cast<Ogre::Real>(q[2]), static_cast<Ogre::Real>(q[3]));
    mMoved = true;
}

void Body::synchronise()
{
    if (!mMoved)
        return;
    pushToNode();
}

void Body::_notifyAttached(Ogre::Node* parent, bool isTagPoint)
{
    Ogre::MovableObject::_notifyAttached(parent, isTagPoint);
    mMoved = parent != nullptr;
}

void Body::pushToNode()
{
    mMoved = false;
    if (Ogre::SceneNode* node = getParentSceneNode())
    {
        node->setPosition(mDrawPosition);
        node->setOrientation(mDrawOrientation);
    }
}

} // namespace OgreOde
