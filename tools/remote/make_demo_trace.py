#!/usr/bin/env python3
"""Writes the bundled demonstration trace from its choreography: the whole hand at work in one session.

The choreography (every frame counts as --frame-time seconds, as with ZELVANE_FRAME_TIME):

  rest          the remote rests, aimed at the middle; a MotionPlus reports itself
  back off      Down on the cross pad backs the camera off until (0, 50, 0) is in view
  add box       point at "box" in the inventory, A; point at Add, A: the box floats at (0, 50, 0); B over empty
                floor only ends the hold the Add left
  grab box      point at the box, B: it is held (bounding box) as it floated; the pointer carries it sideways by
                the point it was taken at; B lets it fall
  add chair     the chair floats at (0, 50, 0), upright; taken with B it stays upright, lowered into full view
  turn          the remote rolls: the chair turns with it, by the remote's turn
  lock, unlock  Minus: the remote rolls back, the chair keeps its orientation; Minus again: it follows the remote
  depth         the remote goes nearer the sensor bar: the chair moves away; then back
  push          the chair comes down beside the box on the floor and sweeps through it with the hand speeding
                upwards: the box is pushed up into the air
  throw         lifted, the chair goes with a flick up and to the right, released on its peak, spinning
  hand mode     Two: the inventory goes, the remote's model appears held at (0, 50, 0), comes nearer, follows the
                pointer and turns with the remote
  hand mode off One: the model goes, the inventory comes back
  side by side  a lamp is added, then a plant while the lamp still floats: the plant appears beside it; the camera
                comes nearer to show them

Each key moment is written into the trace as a comment line "# moment T NAME" (T in session seconds): the demo
script takes its screenshots there. Reports come at 100 Hz with small sensor noise from a fixed seed, so the output
is the same on every run.

Where to point on screen follows from the camera (its start, field of view and the pad's step per frame, as the
program has them) and from the inventory's rectangles, which the program writes to its engine log ("Zelvane: gui
item NAME at X Y W H", "Zelvane: gui Add at X Y W H"): --gui-log reads them from such a log.

A held object keeps the offset between its origin and the point where the pointer's ray entered its bounds when
it was taken, so the pointer aims at where that point should go (the bounds of the objects held are below).

    tools/remote/make_demo_trace.py [--out FILE] [--window WxH] [--frame-time S] [--gui-log Ogre.log] [--objects N]
    tools/remote/make_demo_trace.py --pile N --out FILE ...     (a pile of N objects instead, for benchmarks)
"""

import argparse
import math
import os
import random
import re

BUTTON = {"Left": 0x0001, "Right": 0x0002, "Down": 0x0004, "Up": 0x0008, "Plus": 0x0010, "Two": 0x0100,
          "One": 0x0200, "B": 0x0400, "A": 0x0800, "Minus": 0x1000, "Home": 0x8000}

# Box the pointer tracker accepts for a 4:3 screen with the bar above: camera pixels, already mirrored.
BOX_LEFT, BOX_TOP, BOX_WIDTH, BOX_HEIGHT, BAR_OFFSET_Y = 232, 174, 560, 420, 110
PERIOD = 0.01
RESTING_SEPARATION = 180.0  # camera pixels between the bar's dots at the usual distance

# The program's camera: start, target, vertical field of view; the pad's step per frame.
CAMERA_START = (0.0, 10.0, 100.0)
CAMERA_TARGET = (0.0, 0.0, 0.0)
FOV_Y = math.radians(45.0)
PAD_STEP = 0.5
FLOAT_POINT = (0.0, 50.0, 0.0)  # where Add puts objects and hand mode the remote's model

# Where the inventory shows when no log is given (the program's layout at 1024 x 768, from its log): the Add button,
# the list's items in order, and the tops of the list's rows.
DEFAULT_GUI_ADD = (801, 571, 199, 38)
ITEM_LEFT, ITEM_WIDTH, ITEM_HEIGHT = 808, 184, 19
ROW_TOPS = [84, 103, 122, 140, 159, 178, 196, 215, 233, 252, 271, 289, 308, 327, 345, 364, 382, 401, 420, 438, 457, 476,
            494, 513]
CATALOGUE_ITEMS = ["ball", "bin", "book", "bottle", "bowl", "box", "chair", "cushion", "glass", "hammer", "lamp",
                   "laptop", "mug", "pan", "pencil", "plant", "plate", "screwdriver", "shoe", "stool", "table",
                   "toolbox", "vase", "wrench"]


def default_gui():
    gui = {"Add": DEFAULT_GUI_ADD}
    for name, top in zip(CATALOGUE_ITEMS, ROW_TOPS):
        gui[name] = (ITEM_LEFT, top, ITEM_WIDTH, ITEM_HEIGHT)
    return gui


def remove_item(gui, name):
    """The list closes up when an item leaves it: each item below moves up into the row above it."""
    items = sorted((rect[1], key) for key, rect in gui.items() if key != "Add")
    tops = [top for top, _ in items]
    index = [key for _, key in items].index(name)
    del gui[name]
    for i in range(index + 1, len(items)):
        x, _, w, h = gui[items[i][1]]
        gui[items[i][1]] = (x, tops[i - 1], w, h)


# Where the box is let fall and rests; how far above its origin (at its feet) to point at the chair (world units).
BOX_ASIDE_X = -18.0
BOX_REST_Y = 2.0
CHAIR_PICK_Y = 7.0
# The push: the chair's origin (its middle, 7.93 above its feet) at this height, from this far right of the box to this far left of it; the hand's
# acceleration meanwhile (g, remote axes: +x is to the left, +z up).
PUSH_HEIGHT = 8.5
PUSH_START = 9.0
PUSH_PAST = 12.0
PUSH_ACCEL = (0.0, 0.0, 0.01)
# The chair's origin while it is turned; the throw: from this height, the flick's acceleration (g, remote axes).
CHAIR_HELD_Y = 36.0
THROW_FROM_Y = 14.0
THROW_ACCEL = (-0.45, 0.0, 0.45)
# How far from the camera the remote's model is brought in hand mode (the smoothed depth moves the plane it is held
# in by one world unit per camera pixel of the dots' separation).
HAND_MODE_DISTANCE = 20.0
# The two objects added side by side at the end.
SIDE_BY_SIDE = ("lamp", "plant")

# Bounds of the objects the hand carries, about their origin (their centre of volume): (minimum, maximum).
BOUNDS = {
    "box": ((-3.0, -2.0, -2.02), (3.0, 2.05, 2.02)),
    "chair": ((-4.0, -7.93, -3.26), (4.0, 8.07, 4.74)),
}


# --- vectors -------------------------------------------------------------------------------------------------------

def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalise(a):
    return scale(a, 1.0 / math.sqrt(dot(a, a)))


class Camera:
    """The engine's camera looking at a point with +y as the fixed up axis."""

    def __init__(self, position, target, width, height):
        self.position = position
        self.forward = normalise(sub(target, position))
        self.right = normalise(cross(self.forward, (0.0, 1.0, 0.0)))
        self.up = cross(self.right, self.forward)
        self.tan_y = math.tan(FOV_Y / 2)
        self.tan_x = self.tan_y * width / height
        self.width, self.height = width, height

    def backed_off(self, frames):
        """Where the pad's Down leaves the camera after that many frames (it moves along its own +z)."""
        moved = add(self.position, scale(self.forward, -PAD_STEP * frames))
        return Camera(moved, add(moved, self.forward), self.width, self.height)

    def pixel(self, point):
        """Window pixel of a world point."""
        v = sub(point, self.position)
        depth = dot(v, self.forward)
        nx = dot(v, self.right) / depth / self.tan_x
        ny = dot(v, self.up) / depth / self.tan_y
        return ((nx + 1) / 2 * self.width, (1 - ny) / 2 * self.height)

    def entry(self, pixel, low, high):
        """Where the ray through a window pixel enters the box [low, high] (world), or None when it misses."""
        direction = self.ray(pixel)
        near, far = 0.0, float("inf")
        for axis in range(3):
            if abs(direction[axis]) < 1e-12:
                if not low[axis] <= self.position[axis] <= high[axis]:
                    return None
                continue
            t0 = (low[axis] - self.position[axis]) / direction[axis]
            t1 = (high[axis] - self.position[axis]) / direction[axis]
            near, far = max(near, min(t0, t1)), min(far, max(t0, t1))
        return add(self.position, scale(direction, near)) if near <= far else None

    def ray(self, pixel):
        nx = 2 * pixel[0] / self.width - 1
        ny = 1 - 2 * pixel[1] / self.height
        return normalise(add(self.forward, add(scale(self.right, nx * self.tan_x), scale(self.up, ny * self.tan_y))))


# --- the choreography as channels over time ------------------------------------------------------------------------

def eased(a, b, u):
    u = max(0.0, min(1.0, u))
    u = u * u * (3 - 2 * u)
    return a + (b - a) * u


class Channel:
    """A value that holds between keyframes and eases from one to the next."""

    def __init__(self, value):
        self.keys = [(0.0, value)]

    def to(self, start, end, value):
        self.keys.append((start, self.keys[-1][1]))
        self.keys.append((end, value))

    def at(self, t):
        keys = self.keys
        for (t0, v0), (t1, v1) in zip(keys, keys[1:]):
            if t0 <= t < t1:
                u = (t - t0) / (t1 - t0) if t1 > t0 else 1.0
                if isinstance(v0, tuple):
                    return tuple(eased(a, b, u) for a, b in zip(v0, v1))
                return eased(v0, v1, u)
        return keys[-1][1]

    def last(self):
        return self.keys[-1][1]


class Choreography:
    def __init__(self, width, height):
        self.now = 0.0
        self.pointer = Channel((width / 2, height / 2))
        self.roll = Channel(0.0)  # radians, the remote turned about its long axis
        self.separation = Channel(RESTING_SEPARATION)
        self.push = Channel((0.0, 0.0, 0.0))  # a steady acceleration of the hand (g, remote axes)
        self.presses = []  # (button, start, end)
        self.pulses = []  # (centre, width, accel in remote axes (g), rates (yaw, pitch, roll) in degrees/s)
        self.moments = []  # (time, name)
        self.motionplus_at = None

    def hold(self, seconds):
        self.now += seconds

    def aim(self, pixel, seconds, settle=0.5):
        """Moves the pointer there, then holds still long enough for the smoothed pointer to arrive."""
        self.pointer.to(self.now, self.now + seconds, pixel)
        self.now += seconds + settle

    def press(self, button, seconds=0.12, gap=0.25):
        self.presses.append((button, self.now, self.now + seconds))
        self.now += seconds + gap

    def turn(self, angle, seconds):
        self.roll.to(self.now, self.now + seconds, angle)
        self.now += seconds

    def reach(self, separation, seconds):
        self.separation.to(self.now, self.now + seconds, separation)
        self.now += seconds

    def accelerate(self, accel, seconds):
        """Eases the hand's own steady acceleration to `accel` (g, remote axes) over `seconds`."""
        self.push.to(self.now, self.now + seconds, accel)
        self.now += seconds

    def pulse(self, accel, rates=(0.0, 0.0, 0.0), width=0.06, at=None):
        self.pulses.append((self.now if at is None else at, width, accel, rates))

    def moment(self, name):
        # A little before now: a press that starts now already shows in the picture of this very moment.
        self.moments.append((self.now - 0.05, name))


def read_gui(path):
    """The inventory's rectangles as the log first gives them (the full list, before any Add)."""
    rects = {}
    pattern = re.compile(r"Zelvane: gui (?:item (\S+)|(Add)) at (-?\d+) (-?\d+) (\d+) (\d+)")
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            m = pattern.search(line)
            if not m:
                continue
            name = m.group(1) or m.group(2)
            if name in rects:
                break
            rects[name] = tuple(int(v) for v in m.group(3, 4, 5, 6))
    return rects


def centre(rect):
    return (rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)


def pile_choreography(width, height, frame_time, gui, count):
    """For benchmarks: `count` objects, each the list's first item, added, taken and let fall over the middle of the
    floor (spread over a 5 x 5 grid), then ten seconds for the pile to settle."""
    c = Choreography(width, height)
    start = Camera(CAMERA_START, CAMERA_TARGET, width, height)
    c.hold(0.5)
    c.motionplus_at = c.now
    c.hold(1.0)
    back_seconds = 2.0
    c.press("Down", seconds=back_seconds, gap=0.3)
    camera = start.backed_off(round(back_seconds / frame_time))
    first_row = min((rect for key, rect in gui.items() if key != "Add"), key=lambda rect: rect[1])
    for i in range(count):
        c.aim(centre(first_row), 0.1, settle=0.3)
        c.press("A", seconds=0.05, gap=0.05)
        c.aim(centre(gui["Add"]), 0.1, settle=0.3)
        c.press("A", seconds=0.05, gap=0.05)
        c.press("B", seconds=0.05, gap=0.05)  # ends the hold the Add left (nothing is under the Add button)
        # Taken just above its feet and carried over the pile, let fall; once more a little higher for the objects
        # that ray missed (flat, or lying on their side); when the first took it, the second finds nothing.
        spot = (-16.0 + 8.0 * (i % 5), 30.0, -16.0 + 8.0 * (i // 5 % 5))
        for pick in (0.1, 0.6):
            c.aim(camera.pixel(add(FLOAT_POINT, (0.0, pick, 0.0))), 0.1, settle=0.3)
            c.press("B", seconds=0.05, gap=0.05)
            c.aim(camera.pixel(spot), 0.1, settle=0.3)
            c.press("B", seconds=0.05, gap=0.05)
    c.moment("piled")
    c.hold(10.0)
    c.moment("settled")
    return c


def choreograph(width, height, frame_time, gui, extra_objects=()):
    c = Choreography(width, height)
    start = Camera(CAMERA_START, CAMERA_TARGET, width, height)
    empty_floor = (width * 0.8, height * 0.85)

    def point_at(camera, world, seconds=0.8):
        c.aim(camera.pixel(world), seconds)

    def take(camera, name, origin, at):
        """Points at `at` on the object `name` (its origin at `origin`) and takes it with B; returns the offset the
        hand keeps from the point taken to the origin."""
        pixel = camera.pixel(at)
        c.aim(pixel, 0.8)
        c.press("B")
        low, high = BOUNDS[name]
        taken = camera.entry(pixel, add(origin, low), add(origin, high))
        assert taken is not None, f"the pointer misses the {name}"
        return sub(origin, taken)

    def carry(camera, offset, origin, seconds=0.8):
        """Moves a held object so that its origin comes to `origin` (which must lie in the plane it moves in)."""
        c.aim(camera.pixel(sub(origin, offset)), seconds)

    # Rest while the smoothed depth settles on the bar's distance; the MotionPlus reports itself.
    c.hold(0.5)
    c.motionplus_at = c.now
    c.hold(2.5)

    # Back the camera off with the pad until the floating point is well in view.
    back_seconds = 2.0
    c.press("Down", seconds=back_seconds, gap=0.3)
    camera = start.backed_off(round(back_seconds / frame_time))
    c.moment("backed-off")

    def add_object(name, moment=True):
        c.aim(centre(gui[name]), 0.9)
        c.press("A")
        c.aim(centre(gui["Add"]), 0.7)
        c.press("A")
        remove_item(gui, name)
        c.hold(0.6)
        if moment:
            c.moment("added-" + name)
        # B away from everything only ends the hold the Add left.
        c.aim(empty_floor, 0.6)
        c.press("B")

    # More objects for a fuller room (benchmarks): each added, carried aside and let fall in a row along the floor.
    for i, name in enumerate(extra_objects):
        add_object(name, moment=False)
        point_at(camera, FLOAT_POINT, 0.5)
        c.press("B")
        spot = (-54.0 + 108.0 * i / max(1, len(extra_objects) - 1), 44.0, 0.0)
        point_at(camera, spot, 0.6)
        c.press("B")
        c.hold(0.3)

    # The box: taken where it floats, carried sideways to the left, let fall to the floor.
    add_object("box")
    box_offset = take(camera, "box", FLOAT_POINT, add(FLOAT_POINT, (1.5, 1.0, 2.0)))
    c.hold(0.4)
    c.moment("grabbed-box")
    box_aside = (BOX_ASIDE_X, 50.0, 0.0)
    carry(camera, box_offset, box_aside, 1.2)
    c.hold(0.2)
    c.moment("sideways")
    c.hold(0.6)
    c.press("B")
    c.hold(2.0)
    c.moment("dropped")
    box_on_floor = (BOX_ASIDE_X, BOX_REST_Y, 0.0)

    # The chair floats where the box was; taken, it turns with the remote.
    add_object("chair")
    chair = take(camera, "chair", FLOAT_POINT, add(FLOAT_POINT, (0.0, CHAIR_PICK_Y, 0.0)))
    c.hold(0.4)
    # Lower it so that all of it is in view.
    carry(camera, chair, (0.0, CHAIR_HELD_Y, 0.0), 0.8)
    c.moment("grabbed-chair")
    c.turn(math.radians(60), 1.0)
    c.hold(0.6)
    c.moment("turned")
    # Minus freezes its orientation: the remote turns back, the chair does not; Minus again, it follows.
    c.press("Minus")
    c.turn(0.0, 1.0)
    c.hold(0.6)
    c.moment("locked")
    c.press("Minus")
    c.hold(0.8)
    c.moment("unlocked")

    # In depth: nearer the bar, the chair goes away; then back.
    c.reach(RESTING_SEPARATION + 40, 1.2)
    c.hold(1.0)
    c.moment("depth")
    c.reach(RESTING_SEPARATION, 1.2)
    c.hold(0.5)

    # Down beside the box on the floor (the plane facing the camera moved to pass there), then a quick sweep to the
    # left through the box with the hand speeding upwards: the chair pushes the box up into the air.
    beside = (box_on_floor[0] + PUSH_START, PUSH_HEIGHT, 0.0)
    c.reach(RESTING_SEPARATION + dot(sub(beside, FLOAT_POINT), camera.forward), 0.6)
    carry(camera, chair, beside, 1.4)
    c.accelerate(PUSH_ACCEL, 0.1)
    c.pointer.to(c.now, c.now + 0.4, camera.pixel(sub((box_on_floor[0] - PUSH_PAST, PUSH_HEIGHT, 0.0), chair)))
    c.hold(0.4)
    c.accelerate((0.0, 0.0, 0.0), 0.1)
    c.hold(0.8)
    c.moment("pushed")
    c.hold(1.5)

    # Throw: lifted off the floor, then a flick up and to the right with the release on its peak; the gyroscopes
    # see the wrist turn.
    c.reach(RESTING_SEPARATION, 0.5)
    carry(camera, chair, (box_on_floor[0] - PUSH_PAST, THROW_FROM_Y, 0.0), 0.8)
    flick = c.now + 0.12
    # The wrist turns the nose down and to the left and the left side down (the kit's yaw, pitch, roll are the
    # negated right-handed turns about the remote's z, x, y): the chair spins about the room's -x, +y and +z.
    c.pulse(THROW_ACCEL, rates=(-60.0, -90.0, -120.0), width=0.07, at=flick)
    c.now = flick - 0.02
    c.press("B", seconds=0.1, gap=0.1)
    c.hold(0.6)
    c.moment("thrown")
    c.hold(2.5)

    # Hand mode: the remote's model appears where new objects do, held; far from the bar it comes near the camera,
    # below eye height, where it shows lying level with its buttons up, its nose towards the screen; then it follows
    # the pointer and rolls with the remote.
    c.aim(camera.pixel(FLOAT_POINT), 0.6)
    c.press("Two")
    near = dot(sub(FLOAT_POINT, camera.position), camera.forward) - HAND_MODE_DISTANCE
    c.pointer.to(c.now, c.now + 1.5, (width * 0.3, height * 0.75))
    c.reach(RESTING_SEPARATION - near, 1.5)
    c.hold(1.5)
    c.moment("hand-mode")
    c.aim((width * 0.65, height * 0.75), 0.8)
    c.turn(math.radians(40), 0.8)
    c.hold(0.8)
    c.moment("virtual-remote-moved")
    c.turn(0.0, 0.6)
    c.reach(RESTING_SEPARATION, 1.0)
    c.hold(1.0)
    c.press("One")
    c.hold(0.8)
    c.moment("hand-mode-off")

    # Two objects in a row, the second while the first still floats where new objects appear: side by side.
    for name in SIDE_BY_SIDE:
        add_object(name, moment=False)
    c.aim((width / 2, height / 2), 1.0)
    c.hold(0.5)
    c.moment("added-side-by-side")
    c.hold(0.5)
    return c


# --- sampling ------------------------------------------------------------------------------------------------------

def pulse_at(c, t):
    accel = [0.0, 0.0, 0.0]
    rates = [0.0, 0.0, 0.0]
    for centre_t, width, a, r in c.pulses:
        k = math.exp(-((t - centre_t) / width) ** 2)
        if k > 1e-4:
            for i in range(3):
                accel[i] += a[i] * k
                rates[i] += r[i] * k
    return accel, rates


def buttons_at(c, t):
    bits = 0
    for name, start, end in c.presses:
        if start <= t < end:
            bits |= BUTTON[name]
    return bits


def tracker_roll(accel):
    """The roll the program's tracker cancels for a remote at rest reading this acceleration: its turn about the
    pointing axis (the remote's y), in radians."""
    return math.atan2(accel[0], accel[2])


def camera_dots(pointer, roll, separation, width, height, rng):
    """Raw IR dots (as the camera sees them, not mirrored) for a pointer in window pixels and a rolled remote."""
    cx = BOX_LEFT + pointer[0] / (width - 1) * BOX_WIDTH
    cy = BOX_TOP + pointer[1] / (height - 1) * BOX_HEIGHT + BAR_OFFSET_Y
    # The tracker turns the mirrored dots by the roll about the image centre: they arrive turned the other way.
    s, co = math.sin(roll), math.cos(roll)
    dots = []
    for side in (-1, 1):
        dx, dy = cx + side * separation / 2 - 512, cy - 384
        mx = co * dx + s * dy + 512
        my = -s * dx + co * dy + 384
        x = round(1024 - mx + rng.uniform(-0.4, 0.4))
        y = round(my + rng.uniform(-0.4, 0.4))
        dots.append([x, y] if 0 <= x <= 1023 and 0 <= y <= 767 else None)
    return dots + [None, None]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "media", "Media", "Traces", "demo.trace"))
    parser.add_argument("--window", default="1024x768")
    parser.add_argument("--frame-time", type=float, default=1 / 60)
    parser.add_argument("--gui-log", help="engine log of a run at this window size, for the inventory's places")
    parser.add_argument("--objects", type=int, default=2 + len(SIDE_BY_SIDE),
                        help=f"objects in the room at the end ({2 + len(SIDE_BY_SIDE)} to 24; more adds others first,"
                        " for benchmarks)")
    parser.add_argument("--pile", type=int, metavar="N",
                        help="instead of the demonstration, N objects let fall in a pile (benchmarks; the catalogue "
                             "must hold N objects besides the remote's model)")
    args = parser.parse_args()
    width, height = (int(v) for v in args.window.lower().split("x"))
    gui = default_gui()
    if args.gui_log:
        gui.update(read_gui(args.gui_log))
    if args.pile is not None:
        if args.pile < 1:
            parser.error("--pile must be 1 or more")
        c = pile_choreography(width, height, args.frame_time, gui, args.pile)
    else:
        fixed = ("box", "chair") + SIDE_BY_SIDE
        if not len(fixed) <= args.objects <= len(CATALOGUE_ITEMS):
            parser.error(f"--objects must be between {len(fixed)} and {len(CATALOGUE_ITEMS)}")
        extra = [name for name in CATALOGUE_ITEMS if name not in fixed][: args.objects - len(fixed)]
        c = choreograph(width, height, args.frame_time, gui, extra)

    rng = random.Random(20240611)
    lines = ['{"zelvane-remote-trace": 1}',
             "# Demonstration session written by tools/remote/make_demo_trace.py"
             f" --window {width}x{height} --frame-time {args.frame_time:.9g}; regenerate rather than edit."]
    for t, name in c.moments:
        lines.append(f"# moment {t:.2f} {name}")
    duration = c.now
    t = 0.0
    step = 0
    motionplus_written = False
    while t <= duration + 1e-9:
        if not motionplus_written and t >= c.motionplus_at:
            lines.append(f'{{"t": {t:.4f}, "event": "motionplus"}}')
            motionplus_written = True
        pointer = c.pointer.at(t)
        roll = c.roll.at(t)
        extra, rates = pulse_at(c, t)
        extra = [e + p for e, p in zip(extra, c.push.at(t))]
        pitch = 0.06 + 0.05 * (0.5 - pointer[1] / height)  # aimed slightly up at the bar
        resting = (math.sin(roll) * math.cos(pitch), math.sin(pitch), math.cos(pitch) * math.cos(roll))
        ax = resting[0] + extra[0] + rng.gauss(0, 0.004)
        ay = resting[1] + extra[1] + rng.gauss(0, 0.004)
        az = resting[2] + extra[2] + rng.gauss(0, 0.004)
        record = {
            "t": f"{t:.4f}",
            "buttons": str(buttons_at(c, t)),
            "accel": "[" + ", ".join(f"{v:.4f}" for v in (ax, ay, az)) + "]",
            "ir": "[" + ", ".join("null" if d is None else f"[{d[0]}, {d[1]}]" for d in
                                  camera_dots(pointer, tracker_roll(resting), c.separation.at(t), width, height, rng)) + "]",
        }
        if motionplus_written:
            record["mp"] = "[" + ", ".join(f"{v:.3f}" for v in rates) + "]"
        lines.append("{" + ", ".join(f'"{k}": {v}' for k, v in record.items()) + "}")
        step += 1
        # The driver's reports arrive a little unevenly; times never go back.
        t = round(step * PERIOD + rng.uniform(0, 0.0006), 4)

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
