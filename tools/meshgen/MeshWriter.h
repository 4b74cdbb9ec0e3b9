#pragma once

#include "tools/meshgen/Model.h"

#include <OgreMesh.h>
#include <OgreResourceGroupManager.h>
#include <string>

namespace zelvane::meshgen
{

/// Makes a manual engine mesh from a model: one sub-mesh per material, positions and normals, 16-bit indices when
/// they fit, bounds set. Needs a hardware buffer manager (a headless one will do); the materials should exist.
Ogre::MeshPtr makeMesh(const Model& model, const std::string& name, const std::string& group = Ogre::RGN_DEFAULT);

/// Writes a mesh to a .mesh file.
void writeMesh(const Ogre::MeshPtr& mesh, const std::string& path);

} // namespace zelvane::meshgen
