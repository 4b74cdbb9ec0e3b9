#pragma once

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>
#include <OgreTextureManager.h>

#include <memory>

/// An engine root without a render system or window (buffers in system memory), its log kept off the terminal.
struct HeadlessRoot
{
    HeadlessRoot()
    {
        log = std::make_unique<Ogre::LogManager>();
        log->createLog("test-ogre.log", true, false, true);
        root = std::make_unique<Ogre::Root>("", "", "");
        buffers = std::make_unique<Ogre::DefaultHardwareBufferManager>();
        textures = std::make_unique<Ogre::DefaultTextureManager>();
        Ogre::MaterialManager::getSingleton().initialise();
    }
    ~HeadlessRoot()
    {
        // The texture manager unregisters from the root's resource groups; buffers outlive every mesh.
        textures.reset();
        root.reset();
        buffers.reset();
        log.reset();
    }
    std::unique_ptr<Ogre::LogManager> log;
    std::unique_ptr<Ogre::Root> root;
    std::unique_ptr<Ogre::DefaultHardwareBufferManager> buffers;
    std::unique_ptr<Ogre::DefaultTextureManager> textures;
};
