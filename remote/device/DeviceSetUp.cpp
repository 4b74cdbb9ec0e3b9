#include "remote/device/DeviceSetUp.h"

#include <algorithm>

void DeviceSetUp::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        const Turn turn = work(lock);
        if (turn == Turn::Stop)
            break;
        if (turn == Turn::Worked)
            continue;
        // Without a handle there is no battery to read: only the set-ups wake us.
        const bool retrying = (wanted & ~ready) != 0;
        if (handle)
            changed.wait_until(lock, retrying ? std::min(nextAttempt, nextBattery) : nextBattery);
        else if (retrying)
            changed.wait_until(lock, nextAttempt);
        else
            changed.wait(lock);
    }
    handle.reset();
    exited = true;
    lock.unlock();
    changed.notify_all();
}

void DeviceSetUp::runDue()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (work(lock) == Turn::Worked)
    {
    }
}

DeviceSetUp::Turn DeviceSetUp::work(std::unique_lock<std::mutex>& lock)
{
    if (!saves.empty())
    {
        saveNext(lock);
        return Turn::Worked;
    }
    if (stop)
        return Turn::Stop;
    if (release != 0)
    {
        closeReleased(lock);
        return Turn::Worked;
    }
    unsigned due = wanted & ~ready;
    if (Clock::now() < nextAttempt)
        due &= ~failed; // a failed one waits for its retry; a new one goes at once
    if (due == 0 && handle && !onCaller && Clock::now() >= nextBattery)
    {
        readBattery(lock);
        return Turn::Worked;
    }
    if (due == 0)
        return Turn::Idle;
    return setUpDue(due, lock);
}

void DeviceSetUp::saveNext(std::unique_lock<std::mutex>& lock)
{
    Save job = std::move(saves.front());
    saves.pop_front();
    lock.unlock();
    std::string message;
    const bool saved = saveCalibration(job.path, job.address, job.poses, job.calibration, message, job.gyroSign);
    lock.lock();
    if (!saved && !saveWarned)
    {
        std::fprintf(stderr, "zelvane: %s; the accelerometer calibration is not kept\n", message.c_str());
        saveWarned = true;
    }
}

void DeviceSetUp::closeReleased(std::unique_lock<std::mutex>& lock)
{
    const unsigned closing = release;
    release = 0;
    lock.unlock();
    if (handle)
        handle->close(closing);
    lock.lock();
}

void DeviceSetUp::readBattery(std::unique_lock<std::mutex>& lock)
{
    // At connection and then every batterySeconds, after the set-ups waiting (a read holds the driver's
    // command lock for up to a second); a failed read just waits for the next turn.
    nextBattery =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(batterySeconds));
    lock.unlock();
    unsigned percent = 0;
    const bool read = handle->battery(percent) == 0;
    lock.lock();
    if (read)
    {
        battery = static_cast<int>(percent > 100 ? 100 : percent);
        tellReader();
    }
}

DeviceSetUp::Turn DeviceSetUp::setUpDue(unsigned due, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    bool anyFailed = false;
    bool deferred = false;
    for (unsigned interface : kSetUp)
    {
        if ((due & interface) == 0)
            continue;
        {
            // `close` may have given up waiting for us: start no further set-up (the camera's takes seconds).
            std::lock_guard<std::mutex> stopping(mutex);
            if (stop)
                break;
        }
        setUpOne(interface, lock, anyFailed, deferred);
    }
    lock.lock();
    return endSetUps(anyFailed, deferred, lock);
}

void DeviceSetUp::setUpOne(unsigned interface, std::unique_lock<std::mutex>& lock, bool& anyFailed, bool& deferred)
{
    // Blocks while the driver sets the device up (the camera: hid-wiimote-modules.c wiimod_ir_open ->
    // wiimod_ir_change, synchronous register writes, each waiting up to a second for the remote).
    int result = -ENODEV;
    if (!handle || staleHandle || !(handle->available() & interface))
    {
        // A fresh list of input devices (a MotionPlus plugged in), once ours holds nothing the reading
        // thread is about to open.
        if (handle && handle->opened() != 0)
        {
            deferred = true;
            return;
        }
        handle = bus->make(path, result);
        staleHandle = false;
    }
    if (handle)
        result = handle->open(interface);
    const bool open = handle && (handle->opened() & interface) != 0;
    // A node that went away (a MotionPlus plugged in again comes on a new one) fails on this handle for
    // ever: the next try takes a fresh handle with a fresh list.
    if (!open)
        staleHandle = true;
    lock.lock();
    if (open && (wanted & interface) != 0)
    {
        wanted &= ~interface;
        ready |= interface;
        failed &= ~interface;
    }
    else if (open)
    {
        release |= interface; // no longer wanted
    }
    else
    {
        failed |= interface;
        error = result != 0 ? result : -ENODEV;
        anyFailed = true;
    }
    tellReader();
    lock.unlock();
}

DeviceSetUp::Turn DeviceSetUp::endSetUps(bool anyFailed, bool deferred, std::unique_lock<std::mutex>& lock)
{
    if (anyFailed)
        nextAttempt =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(retrySeconds));
    if (deferred)
    {
        if (onCaller)
            return Turn::Idle; // the reading loop releases what we hold before its next pass
        changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return stop || release != 0 || !saves.empty(); });
    }
    return Turn::Worked;
}
