#include "tests/support/HeadlessOgre.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

namespace zelvane::test
{

HeadlessOgre::HeadlessOgre(const std::string& logFile) : mLog(new Ogre::LogManager)
{
    // A log before the root, so the root does not make its own that echoes to standard output.
    mLog->createLog(logFile.empty() ? "headless.log" : logFile, true, false, logFile.empty());
    mRoot = new Ogre::Root("", "", "");
    mBuffers = new Ogre::DefaultHardwareBufferManager;
    Ogre::MaterialManager::getSingleton().initialise();
}

HeadlessOgre::~HeadlessOgre()
{
    if (mSceneManager)
        mRoot->destroySceneManager(mSceneManager);
    Ogre::MeshManager::getSingleton().removeAll();
    delete mRoot;
    delete mBuffers;
    mLog.reset();
}

void HeadlessOgre::addResourceLocation(const std::string& folder, const std::string& group)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(folder, "FileSystem", group);
    // Scripts of a folder are parsed when its group is initialised; a group initialised before must start over.
    if (!mInitialisedGroups.insert(group).second)
        groups.clearResourceGroup(group);
    groups.initialiseResourceGroup(group);
}

void HeadlessOgre::addMediaLocations(const std::string& runFolder, const std::string& group)
{
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(runFolder + "/Media/Materials", "FileSystem", group);
    addResourceLocation(runFolder + "/Media/Meshes", group);
}

Ogre::SceneManager* HeadlessOgre::sceneManager()
{
    if (!mSceneManager)
        mSceneManager = mRoot->createSceneManager();
    return mSceneManager;
}

} // namespace zelvane::test
