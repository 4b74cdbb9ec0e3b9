/*
 * Wraps an ODE world. It owns the ODE world, the contact-joint group and the default space, and
 * keeps the lists of bodies and geometries that register themselves. collide runs dSpaceCollide
 * over the default space, and nearCallback forwards each candidate pair to collidePair.
 * collidePair descends into sub-spaces, skips pairs where nothing can move, asks ODE for contact
 * points, lets the listener veto each one and turns the rest into joints in the group. StepHandler
 * empties those joints through clearContacts after each solver step, so none carry over into the
 * next pass.
 */
#include "physics/World.h"

#include "physics/Body.h"
#include "physics/Contact.h"
#include "physics/Geometry.h"
#include "physics/Space.h"

#include <OgreSceneNode.h>
#include <algorithm>
#include <cstring>

namespace OgreOde
{

namespace
{

/// At most this many contact points per geometry pair and collision pass.
constexpr int kMaxContactsPerPair = 32;

// Removes only the first occurrence; an item that is not listed is ignored.
template <typename T> void removeFrom(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

World::World(Ogre::SceneManager* sceneManager) : mSceneManager(sceneManager)
{
    // Reference counted by ODE, so several worlds (tests, benchmarks) may live at once.
    dInitODE2(0);
    // ODE needs per-thread data for the calling thread before it can collide or step; only the
    // constructing thread gets it here.
    dAllocateODEDataForThread(dAllocateMaskAll);
    mWorld = dWorldCreate();
    mContactGroup = dJointGroupCreate(0);
    // Created without a parent, so it is the top of the space hierarchy that collide walks.
    mDefaultSpace = new HashTableSpace(this);
    dWorldSetLinearDamping(mWorld, 0);
    dWorldSetAngularDamping(mWorld, 0);
}

World::~World()
{
    // Geometries first: they may point at bodies and at triangle data.
    while (!mGeometries.empty())
        delete mGeometries.back();
    // Each destructor unlists its own object, which is what shrinks the list; taking back() keeps
    // every erase at the vector's end.
    while (!mBodies.empty())
        delete mBodies.back();
    // The contact joints go before the world that holds them, and the space goes only after all
    // its geometries are deleted.
    dJointGroupDestroy(mContactGroup);
    delete mDefaultSpace;
    dWorldDestroy(mWorld);
    // Pairs with dInitODE2 in the constructor.
    dCloseODE();
}

void World::setGravity(const Ogre::Vector3& gravity)
{
    dWorldSetGravity(mWorld, gravity.x, gravity.y, gravity.z);
}

Ogre::Vector3 World::getGravity() const
{
    dVector3 g;
    dWorldGetGravity(mWorld, g);
    return Ogre::Vector3(static_cast<Ogre::Real>(g[0]), static_cast<Ogre::Real>(g[1]), static_cast<Ogre::Real>(g[2]));
}

void World::setERP(Ogre::Real erp)
{
    dWorldSetERP(mWorld, erp);
}

double World::getERP() const
{
    return dWorldGetERP(mWorld);
}

void World::setCFM(Ogre::Real cfm)
{
    dWorldSetCFM(mWorld, cfm);
}

double World::getCFM() const
{
    return dWorldGetCFM(mWorld);
}

void World::setAutoSleep(bool on)
{
    dWorldSetAutoDisableFlag(mWorld, on ? 1 : 0);
}

bool World::getAutoSleep() const
{
    return dWorldGetAutoDisableFlag(mWorld) != 0;
}

void World::setAutoSleepAverageSamplesCount(unsigned int count)
{
    dWorldSetAutoDisableAverageSamplesCount(mWorld, count);
}

unsigned int World::getAutoSleepAverageSamplesCount() const
{
    return dWorldGetAutoDisableAverageSamplesCount(mWorld);
}

void World::setContactCorrectionVelocity(Ogre::Real velocity)
{
    dWorldSetContactMaxCorrectingVel(mWorld, velocity);
}

double World::getContactCorrectionVelocity() const
{
    return dWorldGetContactMaxCorrectingVel(mWorld);
}

void World::setShowDebugGeometries(bool show)
{
    mShowDebugGeometries = show;
    // Only triangle meshes have a debug display; other geometries are left as they are.
    for (Geometry* geometry : mGeometries)
        if (auto* mesh = dynamic_cast<TriangleMeshGeometry*>(geometry))
            mesh->setDebugDisplay(show);
}

void World::synchronise()
{
    for (Body* body : mBodies)
        body->synchronise();
    // Only geometries that follow a body can move, so static mesh frames stay where they were
    // placed.
    if (mShowDebugGeometries)
        for (Geometry* geometry : mGeometries)
            if (geometry->getBody())
                if (auto* mesh = dynamic_cast<TriangleMeshGeometry*>(geometry))
                    mesh->updateDebugPose();
}

Body* World::findBody(Ogre::SceneNode* node)
{
    if (!node)
        return nullptr;
    // Matched by movable type, then cast; the first match wins.
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        if (object->getMovableType() == Body::MovableType)
            return static_cast<Body*>(object);
    return nullptr;
}

bool World::areConnected(const Body* a, const Body* b)
{
    if (!a || !b)
        return false;
    return dAreConnected(a->getBodyID(), b->getBodyID()) != 0;
}

void World::collide()
{
    // this travels as ODE's user data so the static callback can reach the world.
    dSpaceCollide(mDefaultSpace->getSpaceID(), this, &World::nearCallback);
}

void World::clearContacts()
{
    dJointGroupEmpty(mContactGroup);
}

void World::updateDrawState()
{
    for (Body* body : mBodies)
        body->updateDrawState();
}

void World::nearCallback(void* data, dGeomID o1, dGeomID o2)
{
    static_cast<World*>(data)->collidePair(o1, o2);
}

void World::collidePair(dGeomID o1, dGeomID o2)
{
    // A space paired with a geometry or with another space: ODE tests their members against each
    // other and calls back here for each pair.
    if (dGeomIsSpace(o1) || dGeomIsSpace(o2))
    {
        dSpaceCollide2(o1, o2, this, &World::nearCallback);
        return;
    }
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    // Two static geometries, or two parts of one body, can never make a joint.
    if (b1 == b2)
        return;
    // Both asleep: nothing can change between them.
    if ((!b1 || !dBodyIsEnabled(b1)) && (!b2 || !dBodyIsEnabled(b2)))
        return;

    // dCollide writes dContactGeom records into the geom member of each dContact, using
    // sizeof(dContact) as the stride, and returns at most kMaxContactsPerPair points.
    dContact contacts[kMaxContactsPerPair];
    const int count = dCollide(o1, o2, kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    if (count <= 0)
        return;
    // Null for geometries the kit did not make; the Contact receives them as they are.
    Geometry* first = Geometry::fromGeometryID(o1);
    Geometry* second = Geometry::fromGeometryID(o2);
    for (int i = 0; i < count; ++i)
    {
        dContact& record = contacts[i];
        // dCollide fills only the geometry part. The surface and friction direction are zeroed so
        // that a listener that changes nothing leaves mu 0, which means a frictionless contact.
        std::memset(&record.surface, 0, sizeof(record.surface));
        std::memset(record.fdir1, 0, sizeof(record.fdir1));
        Contact contact(&record, first, second);
        // A listener returning false drops that one point only; with no listener, every point
        // becomes a joint.
        if (mListener && !mListener->collision(&contact))
            continue;
        dJointID joint = dJointCreateContact(mWorld, mContactGroup, &record);
        // b1 or b2 is 0 for a static geometry, which attaches the joint to the static environment.
        dJointAttach(joint, b1, b2);
    }
}

} // namespace OgreOde

namespace OgreOde
{

void World::_registerBody(Body* body)
{
    // There is no duplicate check, so registering a body twice lists it twice.
    mBodies.push_back(body);
}

void World::_unregisterBody(Body* body)
{
    removeFrom(mBodies, body);
}

void World::_registerGeometry(Geometry* geometry)
{
    mGeometries.push_back(geometry);
}

void World::_unregisterGeometry(Geometry* geometry)
{
    removeFrom(mGeometries, geometry);
}

} // namespace OgreOde
