// Making a room object from a catalogue name, or the reason why not, over the headless room with the run folder's
// meshes.

#include "room/MakeRoomObject.h"

#include "knowledge/Catalogue.h"
#include "tests/room/HeadlessRoom.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct MakeRoomObjectTest : ::testing::Test
{
    zelvane::test::HeadlessRoom room;

    MakeRoomObjectTest()
    {
        addEntry("box", "box.mesh");
        addEntry("ghost", "no-such.mesh");
    }
    static void addEntry(const std::string& name, const std::string& mesh)
    {
        auto entry = std::make_unique<CatalogueEntry>();
        entry->name = name;
        entry->mesh = mesh;
        entry->massFile = name + ".mass";
        entry->category = name;
        gCatalogue.addEntry(std::move(entry));
    }
};

TEST_F(MakeRoomObjectTest, AKnownFreeNameIsMadeAndEveryOtherSaysWhyNot)
{
    std::string whyNot = "stale";
    std::unique_ptr<RoomObject> box = makeRoomObject("box", room.world.get(), SameNamedNode::Refuse, whyNot);
    ASSERT_NE(box, nullptr) << whyNot;
    EXPECT_EQ(whyNot, "");
    EXPECT_EQ(box->mNode->getName(), "box");

    struct Case
    {
        const char* name;
        SameNamedNode node;
        const char* why; ///< the reason, or null for the engine's own description
    };
    const Case cases[] = {
        {"unicorn", SameNamedNode::Refuse, kNotInCatalogue},
        {"box", SameNamedNode::Refuse, "the room already holds something of that name"},
        {"box", SameNamedNode::Replace, nullptr}, // the entity's name is taken whatever happens to the node
        {"ghost", SameNamedNode::Refuse, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(makeRoomObject(c.name, room.world.get(), c.node, whyNot), nullptr) << c.name;
        if (c.why)
            EXPECT_EQ(whyNot, c.why) << c.name;
        else
            EXPECT_NE(whyNot, "") << c.name;
    }
    EXPECT_FALSE(room.scene->hasEntity("ghost")) << "nothing is left of a failed object";
}

TEST_F(MakeRoomObjectTest, TheEmptyNodeOfAGoneObjectIsRefusedOrReplaced)
{
    std::string whyNot;
    std::unique_ptr<RoomObject> first = makeRoomObject("box", room.world.get(), SameNamedNode::Refuse, whyNot);
    ASSERT_NE(first, nullptr) << whyNot;
    first.reset();
    ASSERT_TRUE(room.scene->hasSceneNode("box"));

    EXPECT_EQ(makeRoomObject("box", room.world.get(), SameNamedNode::Refuse, whyNot), nullptr);
    EXPECT_EQ(whyNot, "the room already holds something of that name");
    const std::unique_ptr<RoomObject> second = makeRoomObject("box", room.world.get(), SameNamedNode::Replace, whyNot);
    ASSERT_NE(second, nullptr) << whyNot;
    EXPECT_EQ(room.scene->getSceneNode("box"), second->mNode);
}

} // namespace
