#include "room/MakeRoomObject.h"

#include "knowledge/Catalogue.h"
#include "physics/World.h"

#include <OgreException.h>
#include <OgreSceneManager.h>

std::unique_ptr<RoomObject> makeRoomObject(const std::string& name, OgreOde::World* world, SameNamedNode node,
                                           std::string& whyNot)
{
    whyNot.clear();
    const CatalogueEntry* entry = nullptr;
    if (findCatalogueEntry(name, entry) != 0)
    {
        whyNot = kNotInCatalogue;
        return nullptr;
    }
    // A name the scene already uses (a catalogue name used twice, a floor tile's, a node's) would replace or clash
    // with what is there.
    Ogre::SceneManager* scene = world->getSceneManager();
    if (node == SameNamedNode::Refuse && (scene->hasEntity(name) || scene->hasSceneNode(name)))
    {
        whyNot = "the room already holds something of that name";
        return nullptr;
    }
    try
    {
        return std::make_unique<RoomObject>(entry, world);
    }
    catch (const Ogre::Exception& e)
    {
        whyNot = e.getDescription();
        return nullptr;
    }
}
