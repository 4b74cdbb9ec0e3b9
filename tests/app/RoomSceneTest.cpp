// The room's scene pieces and the inventory's Add, headless: the engine without a render system, CEGUI on its null
// renderer with our own GUI files, the room's physics world.

#include "app/RoomScene.h"
#include "NullGui.h"
#include "app/InventoryList.h"
#include "app/ZelvaneApp.h"
#include "engine/HeadlessEngine.h"
#include "knowledge/Catalogue.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/StepHandler.h"
#include "physics/World.h"
#include "room/PhysicsWorld.h"
#include "room/RoomObject.h"
#include "tests/room/HeadlessRoom.h"

#include <CEGUI/DefaultResourceProvider.h>
#include <CEGUI/Font.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/Scheme.h>
#include <CEGUI/SchemeManager.h>
#include <CEGUI/System.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/falagard/WidgetLookManager.h>
#include <CEGUI/widgets/Listbox.h>
#include <CEGUI/widgets/ListboxTextItem.h>
#include <CEGUI/widgets/Scrollbar.h>
#include <OgreEntity.h>
#include <OgreLogManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStaticGeometry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> itemTexts(const CEGUI::Listbox* list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < list->getItemCount(); ++i)
        texts.push_back(list->getListboxItemFromIndex(i)->getText().c_str());
    return texts;
}

void addEntry(Catalogue& catalogue, const std::string& name, const std::string& kind)
{
    auto entry = std::make_unique<CatalogueEntry>();
    entry->name = name;
    entry->category = "Thing";
    entry->mesh = kind + ".mesh";
    entry->massFile = kind + ".mass";
    catalogue.addEntry(std::move(entry));
}

TEST(InventoryList, ListsTheCatalogueSortedWithoutTheRemotesModel)
{
    NullGui gui;
    Catalogue catalogue;
    addEntry(catalogue, "wii", "wii");
    addEntry(catalogue, "Chair", "chair");
    addEntry(catalogue, "Bottle", "bottle");
    fillInventoryList(gui.list(), catalogue);
    EXPECT_EQ(itemTexts(gui.list()), (std::vector<std::string>{"Bottle", "Chair"}));
    const CEGUI::ListboxItem* item = gui.list()->getListboxItemFromIndex(0);
    EXPECT_EQ(item->getSelectionBrushImage(),
              &CEGUI::ImageManager::getSingleton().get("TaharezLook/ListboxSelectionBrush"));
    EXPECT_EQ(item->getSelectionColours().d_top_left, CEGUI::Colour(0.6f, 0.6f, 0.6f, 1.0f));

    Catalogue empty;
    InventoryList* list = gui.list();
    list->resetList();
    fillInventoryList(list, empty);
    EXPECT_EQ(list->getItemCount(), 0u);
}

TEST(InventoryList, GeometryLinesGiveTheAddButtonAndEveryShownItemInWindowPixels)
{
    NullGui gui;
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
    Catalogue catalogue;
    for (const char* name : {"ball", "chair", "table"})
        addEntry(catalogue, name, name);
    fillInventoryList(gui.list(), catalogue);
    const std::vector<std::string> lines = guiGeometryLines(gui.addButton(), gui.list());
    ASSERT_EQ(lines.size(), 4u);
    int x, y, w, h;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "gui Add at %d %d %d %d", &x, &y, &w, &h), 4) << lines[0];
    // Along the right edge, clear of the middle of the room, wide and tall enough to hit.
    EXPECT_GT(x, 700);
    EXPECT_LE(x + w, 1024);
    EXPECT_GE(w, 150);
    EXPECT_GE(h, 24);
    int previousBottom = 0;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        char name[32];
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "gui item %31s at %d %d %d %d", name, &x, &y, &w, &h), 5) << lines[i];
        EXPECT_EQ(name, std::vector<std::string>({"ball", "chair", "table"})[i - 1]);
        EXPECT_GT(x, 700);
        EXPECT_GE(h, 14) << "readable rows";
        EXPECT_GE(y, previousBottom - 1);
        previousBottom = y + h;
    }

    // A list longer than the window: only the rows shown are reported.
    for (int i = 0; i < 60; ++i)
        gui.list()->addItem(new CEGUI::ListboxTextItem("z" + std::to_string(i)));
    const std::vector<std::string> many = guiGeometryLines(gui.addButton(), gui.list());
    EXPECT_GT(many.size(), 20u);
    EXPECT_LT(many.size(), 64u);
}

TEST(InventoryList, FillsInTheOrderThatAddingOneByOneGives)
{
    // Names that tie, in an order that is not sorted, some already in the list: every tie must keep the order of
    // arrival, after the items already there, as CEGUI's own sorted insertion does. Item ids tell ties apart.
    NullGui gui;
    const std::vector<std::string> first{"mug", "ball", "mug"};
    const std::vector<std::string> then{"chair", "mug", "Ball", "ball", "a", "mug", "zebra", "chair"};
    CEGUI::Listbox* reference =
        static_cast<CEGUI::Listbox*>(CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Listbox"));
    gui.sheet->addChild(reference);
    reference->setSortingEnabled(true);
    InventoryList* list = gui.list();
    list->setSortingEnabled(true);
    unsigned id = 0;
    for (const auto* names : {&first, &then})
    {
        std::vector<CEGUI::ListboxItem*> items;
        for (const std::string& name : *names)
        {
            reference->addItem(new CEGUI::ListboxTextItem(name, id));
            items.push_back(new InventoryItem(name));
            items.back()->setID(id++);
        }
        list->addItems(items);
    }
    ASSERT_EQ(list->getItemCount(), reference->getItemCount());
    for (size_t i = 0; i < list->getItemCount(); ++i)
    {
        EXPECT_EQ(list->getListboxItemFromIndex(i)->getID(), reference->getListboxItemFromIndex(i)->getID()) << i;
        EXPECT_EQ(list->getListboxItemFromIndex(i)->getOwnerWindow(), list);
    }
    // Same sizes as CEGUI's own items, so the scroll bars and the drawing agree with them.
    EXPECT_EQ(list->getTotalItemsHeight(), reference->getTotalItemsHeight());
    EXPECT_EQ(list->getWidestItemWidth(), reference->getWidestItemWidth());
}

TEST(InventoryList, GeometryLinesOfALongScrolledListAreTheRowsInView)
{
    // Thousands of rows scrolled to the middle and the end: the rows reported are those a walk over every row
    // finds in the text area, after a change of contents too.
    NullGui gui;
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
    Catalogue catalogue;
    for (int i = 0; i < 3000; ++i)
        addEntry(catalogue, "thing" + std::to_string(100000 + i), "ball");
    InventoryList* list = gui.list();
    fillInventoryList(list, catalogue);
    auto walkAll = [&]
    {
        std::vector<std::string> rows;
        const CEGUI::Rectf outer = list->getUnclippedOuterRect().get();
        const CEGUI::Rectf area = list->getListRenderArea();
        float y = outer.top() + area.top() - list->getVertScrollbar()->getScrollPosition();
        for (size_t i = 0; i < list->getItemCount(); ++i)
        {
            const float h = list->getListboxItemFromIndex(i)->getPixelSize().d_height;
            if (y + h / 2 >= outer.top() + area.top() && y + h / 2 < outer.top() + area.bottom())
                rows.push_back(list->getListboxItemFromIndex(i)->getText().c_str());
            y += h;
        }
        return rows;
    };
    auto reported = [&]
    {
        std::vector<std::string> rows;
        const std::vector<std::string> lines = guiGeometryLines(gui.addButton(), list);
        for (size_t i = 1; i < lines.size(); ++i)
            rows.push_back(lines[i].substr(9, lines[i].find(" at ") - 9));
        return rows;
    };
    CEGUI::Scrollbar* bar = list->getVertScrollbar();
    for (float position : {0.0f, 1234.5f, 1e9f})
    {
        SCOPED_TRACE(position);
        bar->setScrollPosition(position);
        const std::vector<std::string> expected = walkAll();
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(reported(), expected);
    }
    list->removeItem(list->getListboxItemFromIndex(list->getItemCount() - 1));
    bar->setScrollPosition(1e9f);
    EXPECT_EQ(reported(), walkAll());
}

TEST(InventoryList, DrawsTheRowsInViewAsCeguisOwnListBoxDoes)
{
    // Our renderer looks only at the rows in view; what it draws must be what CEGUI's renderer draws for the same
    // rows, at the top, scrolled part of a row into the list, and at the end.
    NullGui gui;
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
    InventoryList* list = gui.list();
    auto* reference =
        static_cast<CEGUI::Listbox*>(CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Listbox"));
    list->getParent()->addChild(reference);
    reference->setArea(list->getArea());
    list->setSortingEnabled(true);
    reference->setSortingEnabled(true);
    std::vector<CEGUI::ListboxItem*> items;
    for (int i = 0; i < 500; ++i)
    {
        const std::string name = "thing" + std::to_string(1000 + i * 7 % 500);
        items.push_back(new InventoryItem(name));
        auto* same = new CEGUI::ListboxTextItem(name);
        same->setTextParsingEnabled(false);
        reference->addItem(same);
    }
    list->addItems(items);
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    for (float position : {0.0f, 1000.5f, 1e9f})
    {
        SCOPED_TRACE(position);
        list->getVertScrollbar()->setScrollPosition(position);
        reference->getVertScrollbar()->setScrollPosition(position);
        list->invalidate();
        reference->invalidate();
        context.draw();
        EXPECT_GT(list->getGeometryBuffer().getVertexCount(), 100u);
        EXPECT_EQ(list->getGeometryBuffer().getVertexCount(), reference->getGeometryBuffer().getVertexCount());
        EXPECT_EQ(list->getGeometryBuffer().getBatchCount(), reference->getGeometryBuffer().getBatchCount());
    }
}

TEST(InventoryList, TheFilterShowsTheNamesHoldingTheTextLetterCaseAside)
{
    NullGui gui;
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
    Catalogue catalogue;
    for (const char* name : {"Stuhl", "STÜHLE", "tisch", "Glas", "mug"})
        addEntry(catalogue, name, "ball");
    InventoryList* list = gui.list();
    fillInventoryList(list, catalogue);
    auto shown = [&]
    {
        std::vector<std::string> names;
        for (const CEGUI::ListboxItem* item : list->shownItems())
            names.push_back(item->getText().c_str());
        return names;
    };
    auto reported = [&]
    {
        std::vector<std::string> names;
        for (const std::string& line : guiGeometryLines(gui.addButton(), list))
            if (line.rfind("gui item ", 0) == 0)
                names.push_back(line.substr(9, line.find(" at ") - 9));
        return names;
    };
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    for (const Case& c : std::vector<Case>{{"", {"Glas", "STÜHLE", "Stuhl", "mug", "tisch"}},
                                           {"st", {"STÜHLE", "Stuhl"}},
                                           {"stüh", {"STÜHLE"}},
                                           {"IS", {"tisch"}},
                                           {"s", {"Glas", "STÜHLE", "Stuhl", "tisch"}},
                                           {"x", {}}})
    {
        SCOPED_TRACE(c.text);
        list->setFilter(CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(c.text)));
        EXPECT_EQ(shown(), c.names);
        EXPECT_EQ(reported(), c.names) << "the log's lines tell what is shown";
        EXPECT_EQ(list->getItemCount(), 5u) << "hidden items keep their place";
    }

    // A hidden item is not selected, so Add never takes an item the person cannot see; shown ones stay selected.
    list->setFilter("");
    list->setMultiselectEnabled(true);
    list->setItemSelectState(static_cast<size_t>(0), true); // Glas
    list->setItemSelectState(static_cast<size_t>(4), true); // tisch
    list->setFilter("i");
    EXPECT_EQ(list->getSelectedCount(), 1u);
    EXPECT_EQ(std::string(list->getFirstSelectedItem()->getText().c_str()), "tisch");

    // Items added while a filter is on are filtered too; the rows left close up from the top.
    list->addItems({new InventoryItem("bin"), new InventoryItem("kiste")});
    EXPECT_EQ(shown(), (std::vector<std::string>{"bin", "kiste", "tisch"}));
    EXPECT_EQ(reported(), shown());
    EXPECT_EQ(list->getTotalItemsHeight(), 3 * list->shownItems().front()->getPixelSize().d_height);
}

/// Opens the application's scene manager to the tests.
struct TestApp : ZelvaneApp
{
    void useSceneManager(Ogre::SceneManager* sceneManager) { mSceneManager = sceneManager; }
};

/// Collects the room's log lines.
using zelvane::test::RoomLog;

/// The application with the headless engine, the room's world and floor, the inventory on the null GUI and a
/// catalogue of our choice in `gCatalogue`; mass files are read from the run folder.
class AddButton : public ::testing::Test
{
protected:
    AddButton()
    {
        fs::current_path(ZELVANE_RUN_DIR);
        ogre.addMediaLocations(ZELVANE_RUN_DIR);
        Ogre::LogManager::getSingleton().getDefaultLog()->addListener(&log);
        app.useSceneManager(ogre.sceneManager());
        app.mWorld = createPhysicsWorld(ogre.sceneManager(), &app);
        world.reset(app.mWorld);
        app.mFloorGeometry = createFloorPlane(app.mWorld);
        buildStaticFloor(ogre.sceneManager(), app.mFloorGeometry);
        app.mGuiSheet = gui.sheet;
        app.mInventoryList = gui.list();
        app.subscribeAddButton();
        gCatalogue.clear();
    }
    ~AddButton() override
    {
        for (RoomObject* object : app.mRoomObjects)
            delete object;
        app.mRoomObjects.clear();
        gCatalogue.clear();
        Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(&log);
        fs::current_path(previousDirectory);
    }

    void fill(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& [name, kind] : entries)
            addEntry(gCatalogue, name, kind);
        fillInventoryList(gui.list(), gCatalogue);
    }
    void select(const std::string& text)
    {
        CEGUI::Listbox* list = gui.list();
        for (size_t i = 0; i < list->getItemCount(); ++i)
            if (text == list->getListboxItemFromIndex(i)->getText().c_str())
            {
                list->setItemSelectState(i, true);
                return;
            }
        FAIL() << "no item " << text;
    }
    bool clickAdd()
    {
        CEGUI::WindowEventArgs args(gui.addButton());
        return app.onAddClicked(args);
    }

    fs::path previousDirectory = fs::current_path();
    zelvane::HeadlessEngine ogre;
    NullGui gui;
    RoomLog log;
    TestApp app;
    std::unique_ptr<OgreOde::World> world;
};

TEST_F(AddButton, PutsTheSelectedObjectAfloatAboveTheMiddleAndTakesItOffTheList)
{
    fill({{"chair", "chair"}, {"ball", "ball"}});
    select("chair");
    ASSERT_TRUE(clickAdd());
    ASSERT_EQ(app.mRoomObjects.size(), 1u);
    const RoomObject* chair = app.mRoomObjects.front();
    EXPECT_EQ(chair->mEntry->name, "chair");
    EXPECT_EQ(chair->mBody->getPosition(), Ogre::Vector3(0, 50, 0));
    EXPECT_FALSE(chair->mBody->getAffectedByGravity());
    EXPECT_EQ(itemTexts(gui.list()), std::vector<std::string>{"ball"});
    EXPECT_EQ(log.lines.back(), "Zelvane: added chair");

    // It stays where it was put while the room runs on.
    std::unique_ptr<OgreOde::StepHandler> handler(createStepHandler(app.mWorld));
    SubStepClock clock;
    for (int i = 0; i < 30; ++i)
        stepPhysicsFrame(app.mWorld, handler.get(), clock, 0.016f);
    EXPECT_EQ(chair->mBody->getPosition(), Ogre::Vector3(0, 50, 0));
}

TEST_F(AddButton, WithSeveralSelectedOnlyTheFirstInListOrderIsAdded)
{
    fill({{"chair", "chair"}, {"ball", "ball"}, {"table", "table"}});
    gui.list()->setMultiselectEnabled(true);
    select("table");
    select("ball");
    ASSERT_TRUE(clickAdd());
    ASSERT_EQ(app.mRoomObjects.size(), 1u);
    EXPECT_EQ(app.mRoomObjects.front()->mEntry->name, "ball");
    EXPECT_EQ(itemTexts(gui.list()), (std::vector<std::string>{"chair", "table"}));
}

TEST_F(AddButton, DoesNothingWithoutASelectionOrForANameTheCatalogueDoesNotKnow)
{
    fill({{"chair", "chair"}});
    EXPECT_FALSE(clickAdd());
    gui.list()->addItem(new CEGUI::ListboxTextItem("unicorn"));
    select("unicorn");
    EXPECT_FALSE(clickAdd());
    EXPECT_TRUE(app.mRoomObjects.empty());
    EXPECT_EQ(itemTexts(gui.list()), (std::vector<std::string>{"chair", "unicorn"}));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AddButton, AnObjectThatCannotBeBuiltIsLoggedAndTheListStaysAsItWas)
{
    // A catalogue name used twice gives two items; the second finds the first's object in the room. A name the
    // floor or a scene node uses cannot be an object either, nor an entry whose mesh is missing.
    fill({{"chair", "chair"}, {"chair", "table"}, {"Ground3", "ball"}, {"lamp", "lamp"}, {"mug", "nosuchmesh"}});
    ogre.sceneManager()->getRootSceneNode()->createChildSceneNode("lamp");
    select("chair");
    ASSERT_TRUE(clickAdd());
    const std::vector<std::string> left{"Ground3", "chair", "lamp", "mug"};
    ASSERT_EQ(itemTexts(gui.list()), left);
    for (const char* name : {"chair", "Ground3", "lamp", "mug"})
    {
        SCOPED_TRACE(name);
        log.lines.clear();
        gui.list()->clearAllSelections();
        select(name);
        EXPECT_FALSE(clickAdd());
        EXPECT_EQ(itemTexts(gui.list()), left);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind(std::string("Zelvane: cannot add ") + name + ":", 0), 0u) << log.lines[0];
    }
    EXPECT_EQ(app.mRoomObjects.size(), 1u);
    EXPECT_FALSE(ogre.sceneManager()->getEntity("Ground3")->isAttached());
    EXPECT_FALSE(ogre.sceneManager()->hasEntity("mug"));
}

TEST(StaticFloor, EightyOneTilesOnNoNodeCenteredOnTheOrigin)
{
    zelvane::HeadlessEngine ogre;
    ogre.addMediaLocations(ZELVANE_RUN_DIR);
    Ogre::SceneManager* scene = ogre.sceneManager();
    OgreOde::World world(scene);
    OgreOde::InfinitePlaneGeometry* plane = createFloorPlane(&world);
    Ogre::StaticGeometry* floor = buildStaticFloor(scene, plane);
    EXPECT_EQ(floor->getName(), "StaticFloor");
    EXPECT_EQ(floor->getRegionDimensions(), Ogre::Vector3(160, 100, 160));
    EXPECT_EQ(floor->getOrigin(), Ogre::Vector3::ZERO);
    for (int n = 0; n < 81; ++n)
    {
        const Ogre::Entity* tile = scene->getEntity("Ground" + std::to_string(n));
        EXPECT_EQ(tile->getMesh()->getName(), "plane.mesh");
        EXPECT_FALSE(tile->isAttached());
        EXPECT_EQ(tile->getQueryFlags(), 16u);
        EXPECT_FALSE(tile->getCastShadows());
        EXPECT_EQ(Ogre::any_cast<OgreOde::Geometry*>(tile->getUserObjectBindings().getUserAny()), plane);
    }
    EXPECT_FALSE(scene->hasEntity("Ground81"));

    // The baked tiles span the grid evenly around the origin: the middle tile, number 40, lies on it.
    const Ogre::Vector3 half = scene->getEntity("Ground40")->getMesh()->getBounds().getHalfSize();
    Ogre::AxisAlignedBox all;
    for (const auto& region : floor->getRegions())
        all.merge(region.second->getWorldBoundingBox(true));
    EXPECT_NEAR(all.getMinimum().x, -80 - half.x, 1e-3);
    EXPECT_NEAR(all.getMaximum().x, 80 + half.x, 1e-3);
    EXPECT_NEAR(all.getMinimum().z, -80 - half.z, 1e-3);
    EXPECT_NEAR(all.getMaximum().z, 80 + half.z, 1e-3);
}

} // namespace

// A second Add while the first object still floats above the middle: the new one must not start inside it (the
// two would push each other apart and drift without end).
TEST_F(AddButton, EachNewObjectStartsClearOfThoseAlreadyFloatingThere)
{
    fill({{"chair", "chair"}, {"table", "table"}, {"ball", "ball"}});
    for (const char* name : {"chair", "table", "ball"})
    {
        select(name);
        ASSERT_TRUE(clickAdd());
    }
    ASSERT_EQ(app.mRoomObjects.size(), 3u);
    std::vector<const RoomObject*> objects(app.mRoomObjects.begin(), app.mRoomObjects.end());
    EXPECT_EQ(objects[0]->mBody->getPosition(), Ogre::Vector3(0, 50, 0)) << "the first takes the usual place";
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ(objects[i]->mBody->getPosition().y, 50.0f) << "at the same height";
        for (size_t k = i + 1; k < objects.size(); ++k)
            EXPECT_FALSE(objects[i]->worldBounds().intersects(objects[k]->worldBounds()))
                << objects[i]->mEntry->name << " and " << objects[k]->mEntry->name;
    }

    // And they stay apart while the room runs on: none is pushed.
    std::unique_ptr<OgreOde::StepHandler> handler(createStepHandler(app.mWorld));
    SubStepClock clock;
    std::vector<Ogre::Vector3> before;
    for (const RoomObject* object : objects)
        before.push_back(object->mBody->getPosition());
    for (int i = 0; i < 60; ++i)
        stepPhysicsFrame(app.mWorld, handler.get(), clock, 0.016f);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->mBody->getPosition(), before[i]) << objects[i]->mEntry->name;
}
