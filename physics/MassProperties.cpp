/*
 * Computes the volume, centre of mass and inertia tensor about the origin of a closed triangle
 * mesh by summing signed tetrahedra from the origin to each triangle. Each triangle adds its
 * tetrahedron's volume, first moment and second-moment matrix. After the loop, the first moment
 * divided by the volume gives the centre, and the trace of the second moments minus the second
 * moments, scaled by density, gives the tensor.
 */
#include "physics/MassProperties.h"

namespace OgreOde
{

MassProperties computeMassProperties(const std::vector<Ogre::Vector3>& vertices,
                                     const std::vector<std::uint32_t>& indices, double density)
{
    MassProperties result;
    double volume = 0;
    double first[3] = {0, 0, 0};
    double second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // integral of x_i x_j over the solid
    // One or two trailing indices that do not form a whole triangle are ignored, and vertices.at
    // throws on an index out of range.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        double v[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const Ogre::Vector3& p = vertices.at(indices[t + k]);
            v[k][0] = p.x;
            v[k][1] = p.y;
            v[k][2] = p.z;
        }
        // Signed volume of the tetrahedron (origin, a, b, c).
        const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                           v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        const double tetra = det / 6.0;
        volume += tetra;
        double sum[3];
        for (int i = 0; i < 3; ++i)
        {
            sum[i] = v[0][i] + v[1][i] + v[2][i];
            // The tetrahedron's centroid is (origin + a + b + c) / 4, so its first moment is its
            // volume times sum / 4.
            first[i] += tetra * sum[i] / 4.0;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                double products = 0;
                for (int k = 0; k < 3; ++k)
                    products += v[k][i] * v[k][j];
                // For a tetrahedron with one corner at the origin, the integral of x_i x_j is V /
                // 20 times the sum of per-corner products plus the product of the coordinate sums.
                second[i][j] += tetra / 20.0 * (products + sum[i] * sum[j]);
            }
    }
    result.volume = volume;
    result.mass = volume * density;
    // Zero volume (an empty or flat mesh) leaves the centre at the origin instead of dividing by
    // zero.
    if (volume != 0)
        for (int i = 0; i < 3; ++i)
            result.centre[i] = first[i] / volume;
    const double trace = second[0][0] + second[1][1] + second[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.inertia[i][j] = density * ((i == j ? trace : 0.0) - second[i][j]);
    return result;
}

} // namespace OgreOde
