// zelvane-kb massprops MESH [--density D]: the 13 numbers of a mass-properties file for a closed mesh.
//   MESH: a .mesh file path, or a mesh name looked up in Media/Meshes of the working directory.
//   D: density in file units (default 1; the program divides file values by 1000, so 1 gives a body of volume x
//      0.001, a thousand times the mesh-derived default of volume x 0.001 / 1000; wood about 0.6, ceramics 2.4,
//      steel 7.8).
// Prints centre x y z, the inertia tensor about the mesh origin column by column, and the total mass.
// Exit status 0; 1 when the mesh encloses no volume (open, or faces pointing inwards); 2 when it cannot be read.

#include "tools/kb/Massprops.h"

#include "physics/MassProperties.h"
#include "physics/MeshTriangles.h"

#include "engine/HeadlessEngine.h"
#include <OgreDataStream.h>

#include <OgreException.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

int usage()
{
    std::fputs("usage: zelvane-kb massprops MESH [--density D]\n", stderr);
    return 2;
}

/// Reads the mesh file into an engine without a render system and returns its mass properties.
OgreOde::MassProperties measure(const std::string& path, double density)
{
    zelvane::HeadlessEngine engine; // releases the mesh on the way out, thrown or not
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file)
        OGRE_EXCEPT(Ogre::Exception::ERR_FILE_NOT_FOUND, "cannot open " + path, "massprops");
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(path, file.get(), false));
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("massprops", Ogre::RGN_DEFAULT);
    Ogre::MeshSerializer().importMesh(stream, mesh.get());
    const OgreOde::MeshTriangles triangles = OgreOde::extractMeshTriangles(*mesh);
    return OgreOde::computeMassProperties(triangles.vertices, triangles.indices, density);
}

} // namespace

int runMassprops(int argc, char** argv)
{
    std::string mesh;
    double density = 1.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--density" && i + 1 < argc)
        {
            char* end = nullptr;
            density = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(density > 0) || density > 1e6)
            {
                std::fprintf(stderr, "zelvane-kb massprops: density must be a number above 0, not '%s'\n", argv[i]);
                return 2;
            }
        }
        else if (mesh.empty() && !arg.empty() && arg[0] != '-')
            mesh = arg;
        else
            return usage();
    }
    if (mesh.empty())
        return usage();
    std::string path = mesh;
    if (!std::filesystem::is_regular_file(path) && std::filesystem::is_regular_file("Media/Meshes/" + mesh))
        path = "Media/Meshes/" + mesh;

    OgreOde::MassProperties p;
    try
    {
        p = measure(path, density);
    }
    catch (const Ogre::Exception& e)
    {
        std::fprintf(stderr, "zelvane-kb massprops: %s: %s\n", mesh.c_str(), e.getDescription().c_str());
        return 2;
    }
    if (!(p.volume > 0))
    {
        std::fprintf(stderr,
                     "zelvane-kb massprops: %s encloses no volume (%g): it is open or its faces point inwards\n",
                     mesh.c_str(), p.volume);
        return 1;
    }
    std::printf("%.10g %.10g %.10g\n", p.centre[0], p.centre[1], p.centre[2]);
    for (int column = 0; column < 3; ++column)
        std::printf("%.10g %.10g %.10g\n", p.inertia[0][column], p.inertia[1][column], p.inertia[2][column]);
    std::printf("%.10g\n", p.mass);
    return 0;
}
