#pragma once

// The engine without a render system or window, for the tools and tests that load meshes, materials, overlays and
// scenes but draw nothing.

#include <OgreResourceGroupManager.h>

#include <memory>
#include <set>
#include <string>

namespace Ogre
{
class DefaultHardwareBufferManager;
class DefaultTextureManager;
class LogManager;
class Root;
class SceneManager;
} // namespace Ogre

namespace zelvane
{

/// Meshes load into software buffers; entities, scene nodes, materials, overlays and ray queries work. One instance
/// at a time (the engine's managers are singletons).
class HeadlessEngine
{
public:
    /// logFile: the engine's log file ("" writes none); the log is never echoed to standard output.
    explicit HeadlessEngine(const std::string& logFile = "");
    /// Destroys the scene manager, releases meshes, then the texture manager, the root, the buffers and the log.
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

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
    std::unique_ptr<Ogre::Root> mRoot;
    std::unique_ptr<Ogre::DefaultHardwareBufferManager> mBuffers;
    std::unique_ptr<Ogre::DefaultTextureManager> mTextures;
    Ogre::SceneManager* mSceneManager = nullptr;
    std::set<std::string> mInitialisedGroups;
};

} // namespace zelvane
