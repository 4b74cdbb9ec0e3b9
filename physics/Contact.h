#pragma once

#include "physics/Forward.h"

#include <OgreVector.h>
#include <ode/contact.h>

namespace OgreOde
{

/// One contact point found by collision detection, handed to the collision listener before a contact joint is made.
/// Its surface starts zeroed (no friction, no bounce); the listener fills in what it wants.
class Contact
{
public:
    /// contact: the ODE record (its geometry part filled, owned by the caller); first/second: the kit's geometries
    /// of the pair, in ODE's order (either may be null for a geometry the kit does not know).
    Contact(dContact* contact, Geometry* first, Geometry* second);

    /// The first geometry of the pair, or null.
    Geometry* getFirstGeometry() const { return mFirst; }
    /// The second geometry of the pair, or null.
    Geometry* getSecondGeometry() const { return mSecond; }
    /// Contact point in world units.
    Ogre::Vector3 getPosition() const;
    /// Contact normal (unit length), pointing into the first geometry.
    Ogre::Vector3 getNormal() const;
    /// How deep the geometries overlap, world units (>= 0).
    Ogre::Real getPenetrationDepth() const;

    /// Coulomb friction coefficient mu (0 = frictionless; the room uses 8).
    void setCoulombFriction(Ogre::Real mu);
    /// Restitution 0..1 (the room uses 0.1) and the minimum incoming speed for a bounce (world units/s); switches
    /// bounce on.
    void setBouncyness(Ogre::Real bouncyness, Ogre::Real velocity = 0);

    /// The ODE record the joint will be made from.
    const dContact& getContactRecord() const { return *mContact; }

private:
    dContact* mContact;
    Geometry* mFirst;
    Geometry* mSecond;
};

/// The process-wide answer to contacts. Asked once per contact point; true makes a contact joint, false none.
class CollisionListener
{
public:
    virtual ~CollisionListener();
    /// Called during World collision (inside StepHandler::step) for every contact point, at most 32 per pair.
    virtual bool collision(Contact* contact) = 0;
};

} // namespace OgreOde
