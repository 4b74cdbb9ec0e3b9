#pragma once

// Making the room object of a catalogue name, or saying why not: the one way Add, the room file and hand mode put
// an object into the room.

#include "room/RoomObject.h"

#include <memory>
#include <string>

/// What makeRoomObject does with a scene node that already bears the entry's name.
enum class SameNamedNode
{
    Refuse,  ///< the name is taken: nothing is made (Add, the room file)
    Replace, ///< the node is the last object's of this name, left empty: the new object takes its place (hand mode)
};

/// The reason makeRoomObject gives when the catalogue has no entry of the name.
constexpr const char* kNotInCatalogue = "the catalogue has no such object";

/// The room object of the catalogue entry `name` in `world`, at the origin (see RoomObject), or null with `whyNot`
/// saying why: the catalogue has no such entry, the name is taken in the scene (an entity, or a node unless
/// `node` is Replace), or the engine could not make it (its description: a missing or unusable mesh).
std::unique_ptr<RoomObject> makeRoomObject(const std::string& name, OgreOde::World* world, SameNamedNode node,
                                           std::string& whyNot);
