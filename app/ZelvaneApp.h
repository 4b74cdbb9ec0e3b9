#pragma once

#include "app/ExampleApplication.h"
#include "physics/Contact.h"

#include <list>

namespace CEGUI
{
class Listbox;
class Window;
class OgreRenderer;
class System;
} // namespace CEGUI
class RoomObject;

/// The application: the room scene, its GUI, physics and room objects. Exactly one exists, `gApp`.
class ZelvaneApp : public ExampleApplication, public OgreOde::CollisionListener
{
public:
    ZelvaneApp();
    ~ZelvaneApp() override;

    /// The room's answer to one contact point: true makes a contact joint.
    bool collision(OgreOde::Contact* contact) override;

    CEGUI::Listbox* mInventoryList = nullptr;
    CEGUI::Window* mGuiSheet = nullptr;
    CEGUI::OgreRenderer* mGuiRenderer = nullptr;
    CEGUI::System* mGuiSystem = nullptr;
    OgreOde::World* mWorld = nullptr;
    OgreOde::Space* mSpace = nullptr;
    OgreOde::StepHandler* mStepHandler = nullptr;
    OgreOde::InfinitePlaneGeometry* mFloorGeometry = nullptr;
    /// Every room object added from the inventory, in creation order; the objects are not owned.
    std::list<RoomObject*> mRoomObjects;

protected:
    void setupSceneManager() override;
    void setupCamera() override;
    void setupFrameListener() override;
    void createScene() override;
    void setupViewports() override;
    void addResourceLocations() override;
};

/// The one application object.
extern ZelvaneApp gApp;
