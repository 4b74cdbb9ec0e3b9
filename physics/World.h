#pragma once

#include "physics/Forward.h"

#include <OgreVector.h>
#include <ode/ode.h>
#include <vector>

namespace Ogre
{
class SceneManager;
class SceneNode;
} // namespace Ogre

namespace OgreOde
{

/// The physics world: ODE world, contact-joint group and a default hash-table space whose members collide with each
/// other. It lists every body and geometry made in it and deletes those still listed when it goes. No damping.
/// Not thread-safe: create, step and change it on one thread.
class World
{
public:
    /// sceneManager: where bodies' nodes and the debug display live (may be null for physics without a scene).
    explicit World(Ogre::SceneManager* sceneManager);
    /// Deletes the bodies and geometries still listed, then the space and the ODE world.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Gravity, world units / s^2 (the room: (0, -9.80665, 0)).
    void setGravity(const Ogre::Vector3& gravity);
    /// Gravity as ODE keeps it.
    Ogre::Vector3 getGravity() const;
    /// Global error reduction parameter 0..1 (the room: 0.8).
    void setERP(Ogre::Real erp);
    /// Global ERP as ODE keeps it (double).
    double getERP() const;
    /// Global constraint force mixing (the room: 0.0001).
    void setCFM(Ogre::Real cfm);
    /// Global CFM as ODE keeps it (double).
    double getCFM() const;
    /// Whether resting bodies are disabled automatically (the room: off).
    void setAutoSleep(bool on);
    /// The auto-disable flag.
    bool getAutoSleep() const;
    /// Steps averaged for the auto-disable test (the room: 10).
    void setAutoSleepAverageSamplesCount(unsigned int count);
    /// The auto-disable average sample count.
    unsigned int getAutoSleepAverageSamplesCount() const;
    /// Largest speed contacts may use to push bodies apart, world units / s (the room: 1.0).
    void setContactCorrectionVelocity(Ogre::Real velocity);
    /// The contact correction velocity (double).
    double getContactCorrectionVelocity() const;

    /// The one listener asked about every contact point (not owned; null: plain contacts with a zeroed surface).
    void setCollisionListener(CollisionListener* listener) { mListener = listener; }
    /// The contact listener, or null.
    CollisionListener* getCollisionListener() const { return mListener; }
    /// The default space.
    Space* getDefaultSpace() const { return mDefaultSpace; }

    /// Shows every triangle-mesh geometry, existing or made later, as lines along its triangle edges.
    void setShowDebugGeometries(bool show);
    /// Whether the debug display is on.
    bool getShowDebugGeometries() const { return mShowDebugGeometries; }

    /// Each body moved by the last step hands its position and orientation to its scene node.
    void synchronise();
    /// The first movable object of type "OgreOde::Body" on node, or null.
    static Body* findBody(Ogre::SceneNode* node);
    /// True when a joint links the two bodies.
    static bool areConnected(const Body* a, const Body* b);

    /// One collision pass over the default space: the listener decides on each contact point, joints are made.
    void collide();
    /// Removes all contact joints made by collide.
    void clearContacts();
    /// Copies each awake body's ODE state to its draw state.
    void updateDrawState();

    /// The scene manager given at construction.
    Ogre::SceneManager* getSceneManager() const { return mSceneManager; }
    /// The ODE world.
    dWorldID getWorldID() const { return mWorld; }
    /// The contact-joint group that collide fills.
    dJointGroupID getContactJointGroupID() const { return mContactGroup; }
    /// Every body of the world, in creation order (removals reorder).
    const std::vector<Body*>& getBodies() const { return mBodies; }
    /// Every geometry of the world.
    const std::vector<Geometry*>& getGeometries() const { return mGeometries; }

    /// Kit-internal: bodies and geometries list and unlist themselves.
    void _registerBody(Body* body);
    void _unregisterBody(Body* body);
    void _registerGeometry(Geometry* geometry);
    void _unregisterGeometry(Geometry* geometry);

private:
    static void nearCallback(void* data, dGeomID o1, dGeomID o2);
    void collidePair(dGeomID o1, dGeomID o2);

    Ogre::SceneManager* mSceneManager;
    dWorldID mWorld;
    dJointGroupID mContactGroup;
    Space* mDefaultSpace = nullptr;
    CollisionListener* mListener = nullptr;
    bool mShowDebugGeometries = false;
    std::vector<Body*> mBodies;
    std::vector<Geometry*> mGeometries;
};

} // namespace OgreOde
