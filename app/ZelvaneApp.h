#pragma once

#include "app/base/ExampleApplication.h"
#include "app/listener/GuiSinks.h"
#include "app/start/Settings.h"
#include "physics/Contact.h"
#include "remote/selection/RemoteSelection.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CEGUI
{
class EventArgs;
class GUIContext;
class Listbox;
class Window;
class OgreRenderer;
class System;
} // namespace CEGUI
namespace Ogre
{
class RenderQueueListener;
}
class InventoryFilter;
class NoticeOverlay;
class HelpOverlay;
class BatteryReadout;
class RoomObject;
class RoomPersistence;
struct RoomObjectRecord;
class RemoteReplay;
class ZelvaneFrameListener;

/// The application: the room scene, its GUI, physics and room objects. The program has exactly one, `gApp`.
class ZelvaneApp : public ExampleApplication, public OgreOde::CollisionListener
{
public:
    ZelvaneApp();
    ~ZelvaneApp() override;

    /// The settings of this run, read in the entry function; set before `run`.
    void setSettings(Settings settings)
    {
        mVerticalSync = settings.verticalSync;
        // The demonstration's pictures are the same whatever the person did with the window before.
        mFixedWindowSize = settings.desk.window;
        if (!mFixedWindowSize && settings.demo)
            mFixedWindowSize = kDefaultWindowSize;
        if (!mFixedWindowSize && !settings.userFolder.empty())
            mWindowPlaceFile = (settings.userFolder / kWindowPlaceFile).string();
        mSettings = std::move(settings);
    }

    /// Makes the chosen remote (a trace that cannot be read or written is an error before anything opens), sets up,
    /// and runs the render loop unless the person cancelled the question for the remote; then writes the room
    /// objects' places to the log and shuts the GUI down (also when an error ends the run).
    void run() override;

    /// The room's answer to one contact point: true makes a contact joint.
    bool collision(OgreOde::Contact* contact) override;

    /// The Add button: puts the first selected item's catalogue object into the room, floating at (0, 50, 0) (or,
    /// when something is there, at the nearest free place at that height: findFreePlace) without gravity, takes the
    /// item off the list and sets the hand's holding flag. False when nothing was added: no selection, a name the
    /// catalogue does not know, or an object that cannot be built (its name is taken in the scene, its mesh is
    /// missing); the last is logged and the list stays as it was.
    bool onAddClicked(const CEGUI::EventArgs& args);
    /// Subscribes onAddClicked to the clicks of the layout's Add button.
    void subscribeAddButton();

    /// The remote's listener, or null while the base listener (or none) is the frame listener.
    ZelvaneFrameListener* roomListener() const { return mRoomListener; }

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
    /// Writes each room object's position to the log while the catalogue still exists.
    void destroyScene() override;
    void setupViewports() override;
    void addResourceLocations() override;

    /// Opens the room file of --room, if any, into the room (after the inventory is filled) and starts its saver.
    void openRoom();
    /// Builds one object of the room file; false (logged) when the catalogue or the scene cannot have it.
    bool placeRoomObject(const RoomObjectRecord& record);
    /// Saves the room to its file, once the exit lines are written.
    void saveRoomAtEnd();

    /// The GUI's share of a frame: its time pulse, and the geometry lines whenever they change.
    void guiFrame(float seconds);
    /// The render window's new size for the GUI and the overlays.
    void guiWindowResized(unsigned width, unsigned height);
    /// Makes the help for the way the room is driven now (again when the mouse takes the remote's place).
    void makeHelp();
    /// Places the help and the notices for a window of this size, clear of each other and of the statistics.
    void placeOverlays(unsigned width, unsigned height);
    /// F1 or ?: shows or hides the help, which takes the notices' place while it shows.
    void toggleHelp();
    /// Shows the inventory unless hand mode or the help, in a narrow window, wants it hidden.
    void showInventory();
    void createGui();
    /// The scale given or the one the screen's DPI calls for (mGuiScale), and the overlays at it.
    void chooseGuiScale();
    /// The GUI's font at mGuiScale.
    void scaleGuiFont(CEGUI::GUIContext& gui);
    /// How many times the GUI's text is enlarged: --scale, or from the screen's DPI.
    double mGuiScale = 1;
    /// Deletes the frame listener, then the GUI.
    void shutdownGui();
    /// Builds the room's frame listener, which connects the remote (asking while none answers).
    void makeRoomListener();
    /// From now on the mouse and keyboard are the remote: its factory, its hand and its help lines.
    void useMouseAsRemote();
    /// The help of the mouse as the remote, in place of the help made for another way of driving the room.
    void addMouseHelpLines();

    /// What this run was told at start-up.
    Settings mSettings;
    /// Makes the remote chosen with ZELVANE_REMOTE.
    RemoteFactory mMakeRemote;
    /// The replayed trace when it runs on the frame clock.
    std::shared_ptr<RemoteReplay> mSimulatedReplay;
    /// The mouse as the remote (ZELVANE_REMOTE=mouse), fed by the frame listener; null for other remotes.
    std::shared_ptr<MouseRemote> mMouseHand;
    /// Draws the GUI with the overlays (owned).
    std::unique_ptr<Ogre::RenderQueueListener> mGuiRenderQueue;
    CeguiMouseSink mGuiMouse;
    PanelTextSink mTextLines;
    /// The remote's battery level and low warning, beside the statistics (made with the frame listener).
    std::unique_ptr<BatteryReadout> mBatteryReadout;
    /// The frame listener as the room's listener (the same object as mFrameListener), or null.
    ZelvaneFrameListener* mRoomListener = nullptr;
    /// The field above the inventory list that narrows it (it takes the keyboard while it has the focus).
    std::unique_ptr<InventoryFilter> mInventoryFilter;
    /// The room file being kept (--room), or null.
    std::unique_ptr<RoomPersistence> mRoomFile;
    /// The GUI geometry lines last written to the log.
    std::vector<std::string> mLoggedGuiGeometry;
    /// Short notices for the person (owned; gone with the GUI).
    std::unique_ptr<NoticeOverlay> mNotices;
    /// The hint, the mouse help and the keys and buttons (owned; gone with the GUI).
    std::unique_ptr<HelpOverlay> mHelp;
    /// The demonstration's recording has played to its end and the caption says so.
    bool mDemonstrationOver = false;
    /// The person answered the question at start-up with "Use the Mouse".
    bool mUseMouseInstead = false;
    /// The inventory shows unless hand mode hides it; the help also hides it while it shows where both do not fit.
    bool mInventoryWanted = true;
};

/// The program's one application object.
extern ZelvaneApp gApp;
