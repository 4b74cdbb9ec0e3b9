#pragma once

#include <OgreVector.h>
#include <cstdint>
#include <vector>

/// Small triangle meshes for physics tests.
struct TestMesh
{
    std::vector<Ogre::Vector3> vertices;
    std::vector<std::uint32_t> indices;
};

/// A closed cube of edge length `edge` centred on `centre`, faces counter-clockwise seen from outside.
inline TestMesh cubeMesh(float edge, const Ogre::Vector3& centre = Ogre::Vector3::ZERO)
{
    TestMesh m;
    const float h = edge / 2;
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back(centre + Ogre::Vector3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    // Two triangles per face; each face listed counter-clockwise seen from outside.
    const std::uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return m;
}

/// A flat square grid of cells x cells quads at height y, facing up (open; for contact counts).
inline TestMesh gridMesh(int cells, float size, float y)
{
    TestMesh m;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            m.vertices.emplace_back(size * (float(i) / cells - 0.5f), y, size * (float(j) / cells - 0.5f));
    const auto at = [cells](int i, int j) { return std::uint32_t(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            m.indices.insert(m.indices.end(),
                             {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    return m;
}
