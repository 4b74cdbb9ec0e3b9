#pragma once

#include "physics/Forward.h"
#include "physics/Mass.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMovableObject.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>
#include <ode/objects.h>

namespace OgreOde
{

/// A rigid body. It is a movable object of type "OgreOde::Body" so that it can ride on a scene node: stepping
/// updates its draw state, World::synchronise hands that to the node. It draws nothing and is never picked.
class Body : public Ogre::MovableObject
{
public:
    /// The movable type every body reports: "OgreOde::Body".
    static const Ogre::String MovableType;

    /// A body at the origin, identity orientation, gravity on, awake, with ODE's default unit mass. The world
    /// lists it until it is deleted. name: movable-object name (a unique one is made when empty).
    explicit Body(World* world, const Ogre::String& name = Ogre::BLANKSTRING);
    /// Leaves its scene node and the world; joints on it are detached by ODE.
    ~Body() override;

    /// The ODE body.
    dBodyID getBodyID() const { return mBody; }
    /// The world the body lives in.
    World* getWorld() const { return mWorld; }

    /// Sets the mass record. The record must pass isUsableMass (ODE aborts otherwise); callers check first.
    void setMass(const Mass& mass);
    /// The mass record last set (a unit sphere mass before any setMass).
    const Mass& getMass() const { return mMass; }

    /// Moves the body: ODE state, draw state and the scene node at once. World units.
    void setPosition(const Ogre::Vector3& position);
    /// Turns the body: ODE state, draw state and the scene node at once.
    void setOrientation(const Ogre::Quaternion& orientation);
    /// Position from the draw state (as of the last step or set), world units.
    const Ogre::Vector3& getPosition() const { return mDrawPosition; }
    /// Orientation from the draw state (as of the last step or set).
    const Ogre::Quaternion& getOrientation() const { return mDrawOrientation; }

    /// Linear velocity, world units per second, world axes.
    void setLinearVelocity(const Ogre::Vector3& velocity);
    /// Current linear velocity from ODE.
    Ogre::Vector3 getLinearVelocity() const;
    /// Angular velocity, radians per second, world axes.
    void setAngularVelocity(const Ogre::Vector3& velocity);
    /// Current angular velocity from ODE.
    Ogre::Vector3 getAngularVelocity() const;
    /// Replaces the force accumulated for the next step (world axes, mass x world units / s^2).
    void setForce(const Ogre::Vector3& force);
    /// The force accumulated for the next step.
    Ogre::Vector3 getForce() const;
    /// Replaces the torque accumulated for the next step (world axes).
    void setTorque(const Ogre::Vector3& torque);
    /// The torque accumulated for the next step.
    Ogre::Vector3 getTorque() const;
    /// Adds a force at the centre of mass for the next step.
    void addForce(const Ogre::Vector3& force);
    /// Adds a force applied at a world point for the next step (gives torque about the centre too).
    void addForceAt(const Ogre::Vector3& force, const Ogre::Vector3& point);

    /// Whether the world's gravity acts on the body (ODE gravity mode).
    void setAffectedByGravity(bool on);
    /// The gravity mode.
    bool getAffectedByGravity() const;
    /// Enables the body in ODE and marks it moved, so the next synchronise updates its node.
    void wake();
    /// Whether ODE simulates the body (not disabled).
    bool isAwake() const;

    /// Copies the ODE position and orientation to the draw state when the body is awake (after a step).
    void updateDrawState();
    /// Hands the draw state to the scene node if the body moved since the last synchronise.
    void synchronise();

    const Ogre::String& getMovableType() const override { return MovableType; }
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }
    Ogre::Real getBoundingRadius() const override { return 0; }
    void _updateRenderQueue(Ogre::RenderQueue*) override {}
    void visitRenderables(Ogre::Renderable::Visitor*, bool) override {}
    /// Marks the body moved so that a newly attached node takes its pose at the next synchronise.
    void _notifyAttached(Ogre::Node* parent, bool isTagPoint = false) override;

private:
    void pushToNode();

    World* mWorld;
    dBodyID mBody;
    Mass mMass;
    Ogre::Vector3 mDrawPosition = Ogre::Vector3::ZERO;
    Ogre::Quaternion mDrawOrientation = Ogre::Quaternion::IDENTITY;
    bool mMoved = false;
    Ogre::AxisAlignedBox mBox; // null: a body has no extent of its own
};

} // namespace OgreOde
