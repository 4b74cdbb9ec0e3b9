#pragma once

#include <OgreResourceGroupManager.h>
#include <memory>
#include <set>
#include <string>

namespace Ogre
{
class DefaultHardwareBufferManager;
class LogManager;
class Root;
class SceneManager;
} // namespace Ogre

namespace zelvane::test
{

/// The engine without a render system or window: meshes load into software buffers, entities, scene nodes,
/// materials and ray queries work. One instance at a time (the engine's managers are singletons).
class HeadlessOgre
{
public:
    /// logFile: the engine's log file ("" writes none); the log is never echoed to standard output.
    explicit HeadlessOgre(const std::string& logFile = "");
    /// Destroys scene managers, releases meshes and materials, then the root, then the buffer manager and the log.
    ~HeadlessOgre();
    HeadlessOgre(const HeadlessOgre&) = delete;
    HeadlessOgre& operator=(const HeadlessOgre&) = delete;

    /// Adds a folder to a resource group and (re-)initialises the group, so its scripts (materials) are parsed and
    /// its meshes can be found. Call after the files are in place (the folder is indexed now) and before entities are
    /// made from the group (re-initialising unloads its resources).
    void addResourceLocation(const std::string& folder, const std::string& group = Ogre::RGN_DEFAULT);
    /// Adds the run folder's Media/Meshes and Media/Materials (folder: the run folder, e.g. ZELVANE_RUN_DIR).
    void addMediaLocations(const std::string& runFolder, const std::string& group = Ogre::RGN_DEFAULT);

    /// The engine root.
    Ogre::Root& root() { return *mRoot; }
    /// A generic scene manager, made on first use.
    Ogre::SceneManager* sceneManager();

private:
    std::unique_ptr<Ogre::LogManager> mLog;
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
    Ogre::SceneManager* mSceneManager = nullptr;
    std::set<std::string> mInitialisedGroups;
};

} // namespace zelvane::test
