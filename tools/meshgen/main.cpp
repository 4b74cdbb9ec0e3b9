// zelvane-meshgen: writes the room's object meshes and the floor tile as .mesh files.
//   zelvane-meshgen --catalogue FILE [--materials DIR] [--verbose] OUTDIR
// Writes the mesh of every catalogue entry (the catalogue is the one list of room objects) and the floor tile.
// With --materials the material scripts in DIR are parsed and every material a mesh names must be defined there.

#include "tools/meshgen/MeshWriter.h"
#include "tools/meshgen/Objects.h"

#include "engine/HeadlessEngine.h"
#include "knowledge/Catalogue.h"

#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace
{

const char* const kGroup = "ZelvaneMeshgen";

int usage()
{
    std::fprintf(stderr, "usage: zelvane-meshgen --catalogue FILE [--materials DIR] [--verbose] OUTDIR\n");
    return 2;
}

/// The mesh of each catalogue entry, in the catalogue's order, each once.
std::vector<std::string> catalogueMeshes(const std::string& file)
{
    Ontology ontology;
    Catalogue catalogue;
    CatalogueLoadLog log;
    log.printConsole = false;
    if (!loadCatalogue(file, catalogue, ontology, log))
        throw std::runtime_error("cannot read the catalogue " + file);
    std::vector<std::pair<int, std::string>> entries;
    for (const auto& group : catalogue.groups())
        for (const auto& entry : group->entries)
            entries.emplace_back(entry->index, entry->mesh);
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> meshes;
    for (const auto& entry : entries)
        if (std::find(meshes.begin(), meshes.end(), entry.second) == meshes.end())
            meshes.push_back(entry.second);
    return meshes;
}

int run(const std::string& catalogue, const std::string& materials, const std::string& outDir, bool verbose)
{
    using namespace zelvane::meshgen;
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.createResourceGroup(kGroup);
    if (!materials.empty())
    {
        groups.addResourceLocation(materials, "FileSystem", kGroup);
        groups.initialiseResourceGroup(kGroup);
    }
    Ogre::MaterialManager& materialManager = Ogre::MaterialManager::getSingleton();
    int failures = 0;
    for (const NamedModel& named : buildRoomModels(catalogueMeshes(catalogue)))
    {
        for (const auto& part : named.model.parts())
            if (!materialManager.resourceExists(part.first, kGroup))
            {
                if (!materials.empty())
                {
                    std::fprintf(stderr, "zelvane-meshgen: %s uses material %s, which %s does not define\n",
                                 named.mesh.c_str(), part.first.c_str(), materials.c_str());
                    ++failures;
                }
                // The name is stored in the mesh only if a material of that name exists now.
                materialManager.create(part.first, kGroup);
            }
        Ogre::MeshPtr mesh = makeMesh(named.model, named.mesh, kGroup);
        writeMesh(mesh, outDir + "/" + named.mesh);
        if (verbose)
        {
            const Ogre::AxisAlignedBox& box = mesh->getBounds();
            const Ogre::Vector3 size = box.getSize();
            std::printf("%-18s %4zu triangles  %6.2f x %6.2f x %6.2f\n", named.mesh.c_str(),
                        named.model.triangleCount(), size.x, size.y, size.z);
        }
        Ogre::MeshManager::getSingleton().remove(mesh);
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string catalogue, materials, outDir;
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--catalogue" && i + 1 < argc)
            catalogue = argv[++i];
        else if (arg == "--materials" && i + 1 < argc)
            materials = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else if (!arg.empty() && arg[0] != '-' && outDir.empty())
            outDir = arg;
        else
            return usage();
    }
    if (outDir.empty() || catalogue.empty())
        return usage();

    zelvane::HeadlessEngine engine;
    try
    {
        return run(catalogue, materials, outDir, verbose);
    }
    catch (const Ogre::Exception& e)
    {
        std::fprintf(stderr, "zelvane-meshgen: %s\n", e.getFullDescription().c_str());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zelvane-meshgen: %s\n", e.what());
    }
    return 1;
}
