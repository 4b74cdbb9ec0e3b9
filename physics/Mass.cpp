#include "physics/Mass.h"

#include <cfloat>
#include <cmath>

namespace OgreOde
{

Mass::Mass()
{
    dMassSetZero(&mMass);
}

Mass::Mass(const dMass& record) : mMass(record) {}

BoxMass::BoxMass(Ogre::Real mass, const Ogre::Vector3& size)
{
    dMassSetBoxTotal(&mMass, mass, size.x, size.y, size.z);
}

namespace
{

void setWhy(const char** why, const char* text)
{
    if (why)
        *why = text;
}

/// Positive definite through the leading principal minors of a symmetric 3 x 3 matrix.
bool positiveDefinite(const double m[3][3])
{
    const double minor1 = m[0][0];
    const double minor2 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double minor3 = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                          m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A small margin keeps us clear of the edge where ODE's own Cholesky test could still fail on rounding.
    const double scale = std::fabs(m[0][0]) + std::fabs(m[1][1]) + std::fabs(m[2][2]);
    const double eps = 1e-12;
    return minor1 > eps * scale && minor2 > eps * scale * scale && minor3 > eps * scale * scale * scale;
}

} // namespace

bool isUsableMass(const dMass& record, const char** why)
{
    if (!std::isfinite(record.mass) || !(record.mass > 0))
    {
        setWhy(why, "mass is not above zero");
        return false;
    }
    double inertia[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            inertia[r][c] = record.I[r * 4 + c];
            if (!std::isfinite(inertia[r][c]))
            {
                setWhy(why, "inertia is not a number");
                return false;
            }
        }
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(record.c[i]))
        {
            setWhy(why, "centre of mass is not a number");
            return false;
        }
    // A body's frame must sit at its centre of mass: ODE aborts on any other centre, however small the offset.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(record.c[i]) > DBL_EPSILON)
        {
            setWhy(why, "centre of mass is not at the body origin");
            return false;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const double tolerance = 1e-9 * (std::fabs(inertia[r][c]) + std::fabs(inertia[c][r])) + 1e-300;
            if (std::fabs(inertia[r][c] - inertia[c][r]) > tolerance)
            {
                setWhy(why, "inertia is not symmetric");
                return false;
            }
        }
    if (!positiveDefinite(inertia))
    {
        setWhy(why, "inertia is not positive definite");
        return false;
    }
    // ODE also wants the tensor about the centre of mass to be positive definite: I + m * [c]x^2.
    const double* c = record.c;
    const double cx[3][3] = {{0, -c[2], c[1]}, {c[2], 0, -c[0]}, {-c[1], c[0], 0}};
    double shifted[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
        {
            double sq = 0;
            for (int j = 0; j < 3; ++j)
                sq += cx[r][j] * cx[j][k];
            shifted[r][k] = inertia[r][k] + record.mass * sq;
        }
    if (!positiveDefinite(shifted))
    {
        setWhy(why, "inertia about the centre of mass is not positive definite");
        return false;
    }
    return true;
}

} // namespace OgreOde
