#pragma once

#include <OgreVector.h>
#include <ode/mass.h>

namespace OgreOde
{

/// An ODE mass record (total mass, centre of mass, inertia tensor about the body origin), double precision.
class Mass
{
public:
    /// A zeroed record: mass 0, centre at the origin, zero tensor. Not valid for a body until filled.
    Mass();
    /// Wraps a copy of an ODE record.
    explicit Mass(const dMass& record);
    virtual ~Mass() = default;

    /// Total mass in simulation units, rounded to single precision (room objects: about 0.001 to 1; the remote 5).
    Ogre::Real getMassValue() const { return static_cast<Ogre::Real>(mMass.mass); }
    /// The ODE record itself.
    const dMass& getRecord() const { return mMass; }
    /// The ODE record, writable.
    dMass& getRecord() { return mMass; }

protected:
    dMass mMass;
};

/// Mass of a solid box of uniform density centred on the body origin.
class BoxMass : public Mass
{
public:
    /// mass: total mass (> 0); size: edge lengths along x, y, z (> 0).
    BoxMass(Ogre::Real mass, const Ogre::Vector3& size);
};

/// True when ODE accepts the record for a body: finite, mass above zero, centre of mass at the body origin, symmetric
/// positive-definite inertia. ODE aborts the process on a record that fails this, so every record is checked first.
/// why (optional) receives a short reason when the record is rejected.
bool isUsableMass(const dMass& record, const char** why = nullptr);

} // namespace OgreOde
