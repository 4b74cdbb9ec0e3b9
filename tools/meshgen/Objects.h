#pragma once

#include "tools/meshgen/Model.h"

#include <string>
#include <vector>

namespace zelvane::meshgen
{

/// One mesh to write: its file name (also its resource name) and the model.
struct NamedModel
{
    std::string mesh;
    Model model;
};

/// The room objects of these mesh names (each closed, centred on its volume; the catalogue names them), then the
/// floor tile "plane.mesh". Throws std::invalid_argument for a mesh the generator has no model for.
std::vector<NamedModel> buildRoomModels(const std::vector<std::string>& meshes);

/// A closed cube of the given edge length centred on the origin, one material (for tests).
Model cubeModel(Ogre::Real edge, const std::string& material);

} // namespace zelvane::meshgen
