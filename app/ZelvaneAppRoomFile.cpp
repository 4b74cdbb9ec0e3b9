// The room kept in a file (--room): opened into the room at start, saved back while the session runs and at its end.

#include "app/RoomPersistence.h"
#include "app/ZelvaneApp.h"
#include "desktop/Dialog.h"
#include "knowledge/Catalogue.h"
#include "log/EventLog.h"
#include "physics/Body.h"
#include "room/MakeRoomObject.h"
#include "room/file/RoomFileSave.h"

#include <CEGUI/widgets/Listbox.h>
#include <CEGUI/widgets/ListboxItem.h>
#include <OgreException.h>
#include <OgreSceneManager.h>

#include <cstdio>
#include <stdexcept>

namespace
{
/// Title of the box that says a room file could not be read.
const char* const kRoomFileBoxTitle = "Zelvane: room file";

/// Tells the person on standard error, in the log and in a box (when there is a display); returns once it is closed.
void tellRoomFileProblem(const std::string& text)
{
    std::string line;
    for (const char c : text)
        line += c == '\n' ? ' ' : c;
    std::fprintf(stderr, "zelvane: %s\n", line.c_str());
    std::fflush(stderr);
    logEvent(line);
    if (!haveDisplay())
        return;
    const DialogOutcome outcome = showDialog(DialogKind::Warning, kRoomFileBoxTitle, text, {{"OK", true, true}});
    if (!outcome.shown && !outcome.stopped)
        std::fprintf(stderr, "zelvane: could not show the message box: %s\n", outcome.problem.c_str());
}
} // namespace

void ZelvaneApp::openRoom()
{
    if (mSettings.roomFile.empty())
        return;
    const std::string& path = mSettings.roomFile;
    const RoomFileRead read = readRoomFile(path);
    std::string savePath = path;
    // What the room cannot make stays in the file: a catalogue may get the name back.
    std::vector<RoomObjectRecord> kept;
    switch (read.outcome)
    {
    case RoomFileRead::Outcome::Read:
        for (const RoomObjectRecord& record : read.record.objects)
        {
            // The remote's model belongs to hand mode, which makes it anew; a room never holds it.
            if (record.name == kVirtualRemoteName)
                logEvent("room file " + path + ": skipped " + record.name + ": the remote's model is not kept");
            else if (!placeRoomObject(record))
                kept.push_back(record);
        }
        logEvent("room opened " + path + " (" + std::to_string(mRoomObjects.size()) + " objects)");
        break;
    case RoomFileRead::Outcome::Missing:
        logEvent("room file " + path + " does not exist yet: the room starts empty and is saved there");
        break;
    case RoomFileRead::Outcome::Unreadable:
    {
        // Never written over: it may be the person's only copy, and they may mend it.
        const std::optional<std::string> next = nextFreeRoomFileName(path);
        std::string text =
            "The room file cannot be read: " + read.error + ".\nIt is kept as it is; the room starts empty";
        text += next ? " and is saved to " + *next + "." : " and is not saved: there is no free name beside it.";
        tellRoomFileProblem(text);
        if (!next)
            return;
        savePath = *next;
        break;
    }
    }
    mRoomFile = std::make_unique<RoomPersistence>(savePath, roomRecordOf(mRoomObjects), std::move(kept));
}

bool ZelvaneApp::placeRoomObject(const RoomObjectRecord& record)
{
    const std::string& name = record.name;
    std::string whyNot;
    std::unique_ptr<RoomObject> made = makeRoomObject(name, mWorld, SameNamedNode::Refuse, whyNot);
    if (!made)
    {
        logEvent("room file " + mSettings.roomFile + ": skipped " + name + ": " + whyNot);
        return false;
    }
    RoomObject* object = made.release();
    OgreOde::Body* body = object->mBody;
    body->setPosition(record.position);
    body->setOrientation(record.orientation);
    body->setAffectedByGravity(record.gravity);
    body->setLinearVelocity(Ogre::Vector3::ZERO);
    body->setAngularVelocity(Ogre::Vector3::ZERO);
    mRoomObjects.push_back(object);
    // In the room, so no longer in the inventory.
    if (CEGUI::ListboxItem* item = mInventoryList->findItemWithText(name, nullptr))
        mInventoryList->removeItem(item);
    return true;
}

void ZelvaneApp::saveRoomAtEnd()
{
    if (!mRoomFile)
        return;
    const RoomFileSave last = mRoomFile->finish(roomRecordOf(mRoomObjects));
    mRoomFile.reset();
    // A room that could not be kept is a failure of the run: the person must not believe it saved.
    if (!last.saved)
        throw std::runtime_error("the room could not be saved: " + last.error);
}
