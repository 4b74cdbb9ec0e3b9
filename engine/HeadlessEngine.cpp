#include "engine/HeadlessEngine.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTextureManager.h>

namespace zelvane
{

HeadlessEngine::HeadlessEngine(const std::string& logFile) : mLog(std::make_unique<Ogre::LogManager>())
{
    // A log before the root, so the root does not make its own that echoes to standard output.
    mLog->createLog(logFile.empty() ? "headless.log" : logFile, true, false, logFile.empty());
    mRoot = std::make_unique<Ogre::Root>("", "", "");
    mBuffers = std::make_unique<Ogre::DefaultHardwareBufferManager>();
    mTextures = std::make_unique<Ogre::DefaultTextureManager>();
    Ogre::MaterialManager::getSingleton().initialise();
}

HeadlessEngine::~HeadlessEngine()
{
    if (mSceneManager)
        mRoot->destroySceneManager(mSceneManager);
    Ogre::MeshManager::getSingleton().removeAll();
    // The texture manager unregisters from the root's resource groups; the buffers outlive every mesh.
    mTextures.reset();
    mRoot.reset();
    mBuffers.reset();
    mLog.reset();
}

void HeadlessEngine::addResourceLocation(const std::string& folder, const std::string& group)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(folder, "FileSystem", group);
    // Scripts of a folder are parsed when its group is initialised; a group initialised before must start over.
    if (!mInitialisedGroups.insert(group).second)
        groups.clearResourceGroup(group);
    groups.initialiseResourceGroup(group);
}

void HeadlessEngine::addMediaLocations(const std::string& runFolder, const std::string& group)
{
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(runFolder + "/Media/Materials", "FileSystem", group);
    addResourceLocation(runFolder + "/Media/Meshes", group);
}

Ogre::SceneManager* HeadlessEngine::sceneManager()
{
    if (!mSceneManager)
        mSceneManager = mRoot->createSceneManager();
    return mSceneManager;
}

} // namespace zelvane
