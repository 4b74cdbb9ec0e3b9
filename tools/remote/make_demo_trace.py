#!/usr/bin/env python3
"""Writes the bundled demonstration trace: a 20-second session with a Wii Remote aimed at the sensor bar.

The session: resting at the screen centre, the pointer moves to the GUI near the top-left and clicks twice
with A, a MotionPlus is plugged in, the pointer wanders, B picks and later drops something near the centre
while the remote moves nearer and back, a quick flick, the cross pad moves the camera (Up, Left, Right,
Down), the bar leaves the camera's view for a moment and comes back one dot first, and the session calms
down at the centre. Reports come at about 100 Hz with small sensor noise, from a fixed random seed, so
the output is the same on every run.

    tools/remote/make_demo_trace.py [--out FILE] [--window WxH] [--click X,Y]

--click is where the A presses happen, in window pixels of the given window size.
"""

import argparse
import math
import os
import random

BUTTON = {"Left": 0x0001, "Right": 0x0002, "Down": 0x0004, "Up": 0x0008, "A": 0x0800, "B": 0x0400}

# Box the pointer tracker accepts for a 4:3 screen with the bar above: camera pixels, already mirrored.
BOX_LEFT, BOX_TOP, BOX_WIDTH, BOX_HEIGHT, BAR_OFFSET_Y = 232, 174, 560, 420, 110

DURATION = 20.0
PERIOD = 0.01
MOTIONPLUS_AT = 5.0


def smooth(a, b, u):
    """Eased interpolation from a to b, u in 0..1."""
    u = max(0.0, min(1.0, u))
    u = u * u * (3 - 2 * u)
    return a + (b - a) * u


def pointer_at(t, width, height, click):
    """Where the person aims, in window pixels."""
    centre = (width / 2, height / 2)
    drop = (width * 0.5, height * 0.62)
    keyframes = [
        (0.0, centre), (1.5, centre), (3.0, click), (5.0, click),
        (6.5, (width * 0.3, height * 0.45)), (7.6, (width * 0.7, height * 0.4)),
        (8.6, drop), (9.2, drop), (10.2, (width * 0.38, height * 0.55)), (10.9, (width * 0.55, height * 0.5)),
        (11.3, (width * 0.55, height * 0.5)), (13.0, centre), (16.4, centre),
        (17.8, (width * 0.42, height * 0.48)), (19.0, centre), (DURATION + 1, centre),
    ]
    for (t0, p0), (t1, p1) in zip(keyframes, keyframes[1:]):
        if t0 <= t < t1:
            u = (t - t0) / (t1 - t0)
            return (smooth(p0[0], p1[0], u), smooth(p0[1], p1[1], u))
    return centre


def buttons_at(t):
    held = [("A", 3.6, 3.75), ("A", 4.4, 4.52), ("B", 8.8, 9.1), ("B", 11.0, 11.15),
            ("Up", 13.0, 13.6), ("Left", 14.0, 14.4), ("Right", 14.8, 15.1), ("Down", 15.5, 16.0)]
    bits = 0
    for name, start, end in held:
        if start <= t < end:
            bits |= BUTTON[name]
    return bits


def dot_separation(t):
    """Camera-pixel distance of the two bar dots: the remote comes nearer while something is held."""
    if 9.1 <= t < 11.0:
        u = (t - 9.1) / 1.9
        return 180 + 60 * math.sin(math.pi * u)
    return 180 + 4 * math.sin(t * 0.7)


def camera_dots(pointer, t, width, height, rng):
    """Raw IR dots (camera as it sees them, not mirrored) for a pointer in window pixels."""
    if 16.5 <= t < 17.0:
        return [None, None, None, None]
    cx = BOX_LEFT + pointer[0] / (width - 1) * BOX_WIDTH
    cy = BOX_TOP + pointer[1] / (height - 1) * BOX_HEIGHT + BAR_OFFSET_Y
    raw_centre = 1024 - cx
    half = dot_separation(t) / 2
    tilt = 2.0 * math.sin(t * 0.9)
    dots = []
    for side in (-1, 1):
        x = round(raw_centre + side * half + rng.uniform(-0.6, 0.6))
        y = round(cy + side * tilt + rng.uniform(-0.6, 0.6))
        dots.append([x, y] if 0 <= x <= 1023 and 0 <= y <= 767 else None)
    if 17.0 <= t < 17.5:
        dots[1] = None  # back in view one dot first
    return dots + [None, None]


def flick(t):
    """A quick wrist flick at 12 s: 0 outside, 1 at its peak."""
    return math.exp(-((t - 12.0) / 0.08) ** 2) if 11.6 < t < 12.4 else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "media", "Media", "Traces", "demo.trace"))
    parser.add_argument("--window", default="1024x768")
    parser.add_argument("--click", default="120,150")
    args = parser.parse_args()
    width, height = (int(v) for v in args.window.lower().split("x"))
    click = tuple(float(v) for v in args.click.split(","))

    rng = random.Random(20240611)
    lines = ['{"zelvane-remote-trace": 1}',
             "# Demonstration session written by tools/remote/make_demo_trace.py"
             f" --window {width}x{height} --click {args.click}; regenerate rather than edit."]
    previous_pointer = pointer_at(0.0, width, height, click)
    previous_velocity = (0.0, 0.0)
    t = 0.0
    step = 0
    motionplus_written = False
    while t <= DURATION + 1e-9:
        if not motionplus_written and t >= MOTIONPLUS_AT:
            lines.append(f'{{"t": {t:.4f}, "event": "motionplus"}}')
            motionplus_written = True
        pointer = pointer_at(t, width, height, click)
        velocity = ((pointer[0] - previous_pointer[0]) / PERIOD, (pointer[1] - previous_pointer[1]) / PERIOD)
        accel_hand = ((velocity[0] - previous_velocity[0]) / PERIOD, (velocity[1] - previous_velocity[1]) / PERIOD)
        previous_pointer, previous_velocity = pointer, velocity

        # Held level and aimed slightly up at the bar; the hand's own acceleration adds a little.
        pitch = 0.06 + 0.05 * (0.5 - pointer[1] / height)
        roll = 0.015 * math.sin(t * 0.5)
        f = flick(t)
        ax = math.sin(roll) - accel_hand[0] * 2e-5 + 1.4 * f + rng.gauss(0, 0.006)
        ay = math.sin(pitch) + 0.9 * f + rng.gauss(0, 0.006)
        az = math.cos(pitch) * math.cos(roll) + accel_hand[1] * 2e-5 - 0.8 * f + rng.gauss(0, 0.006)

        record = {
            "t": f"{t:.4f}",
            "buttons": str(buttons_at(t)),
            "accel": "[" + ", ".join(f"{v:.4f}" for v in (ax, ay, az)) + "]",
            "ir": "[" + ", ".join("null" if d is None else f"[{d[0]}, {d[1]}]"
                                  for d in camera_dots(pointer, t, width, height, rng)) + "]",
        }
        if t >= MOTIONPLUS_AT:
            yaw = -velocity[0] * 0.05 + 260 * f + rng.gauss(0, 0.3)
            pitch_rate = -velocity[1] * 0.05 - 120 * f + rng.gauss(0, 0.3)
            roll_rate = 40 * f + rng.gauss(0, 0.3)
            record["mp"] = "[" + ", ".join(f"{v:.3f}" for v in (yaw, pitch_rate, roll_rate)) + "]"
        lines.append("{" + ", ".join(f'"{k}": {v}' for k, v in record.items()) + "}")

        step += 1
        # The driver's reports arrive a little unevenly; times never go back.
        t = round(step * PERIOD + rng.uniform(0, 0.0006), 4)

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
