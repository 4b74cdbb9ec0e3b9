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

/// Every object of the room (each closed, centred on its volume) and the floor tile "plane.mesh".
std::vector<NamedModel> buildRoomModels();

/// A closed cube of the given edge length centred on the origin, one material (for tests).
Model cubeModel(Ogre::Real edge, const std::string& material);

} // namespace zelvane::meshgen
