"""Plays the game by real key presses while reading its trace as it is written.

  drive.py TRACE WINDOW game-over   start, then stand still until the game is lost
  drive.py TRACE WINDOW clear       start, then steer until the stage is cleared

Either way it ends the run with Escape and prints the last frame and state;
exit status 1 when the run ended otherwise (or the time ran out).

A key is held until the trace shows two more frames, and all keys stay up
for two frames after, because the game samples the keys once a frame and
reacts to a press. From the frame read to the frame a press takes effect is
one to three frames, so the steering below looks that far ahead and moves
only where the next bullets leave room for a whole press.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11  # noqa: E402

TITLE, PLAY, GAMEOVER, CLEAR = 0, 1, 5, 7
STATE_NAMES = {0: "TITLE", 1: "PLAY", 4: "GAMEOVER_DELAY", 5: "GAMEOVER", 6: "CLEAR_DELAY", 7: "CLEAR"}

# The board, as the game draws it.
CELL = 26
LANES = [201 + CELL * lane for lane in range(4)]
SHOT_CELL_RIGHT = 2 * CELL + CELL / 2
SHIP_CELL_RIGHT = CELL + CELL / 2
SHOT_LIFE = 60
REFLECTION_SPEED = 20  # pixels a frame
BOSS = 3
HOPPERS = (2, 3)  # the kinds that change lanes: at this age, then every period
HOP_AGE, HOP_PERIOD = 60, 300
HOP_SLACK = 2  # frames: a reflection due this close to a hop counts as too late

NEVER = 1 << 30
LATENCY = 3   # frames from the frame read to the frame a press acts in
HOLD = 2      # frames a key is held, and then left up
ACTION = LATENCY + 2 * HOLD  # frames from one decision to the next
HORIZON = 50


def lane_of(y):
    for lane, centre in enumerate(LANES[:-1]):
        if y <= centre + CELL / 2:
            return lane
    return len(LANES) - 1


def arrival(bullet, right):
    """(frames, y) when the bullet's x falls below `right`: one cell every
    `period` updates, diagonals bouncing off the outer lanes."""
    period = max(bullet["period"], 1)
    x, y = bullet["x"], bullet["y"]
    dy = {135: -CELL, 225: CELL}.get(round(bullet["angle"]), 0)
    frames, wait = 0, max(period - bullet["stepCount"], 1)
    while x >= right:
        frames += wait
        wait = period
        x -= CELL
        y += dy
        if y < LANES[0] or y > LANES[-1]:
            y = min(max(y, LANES[0]), LANES[-1])
            dy = -dy
    return frames, y


def steer(frame):
    """The key to press now, or None: meet, with a new mirror in its lane,
    the next bullet whose reflection would destroy an enemy (once the boss
    stands, only the boss clears the stage: then only its lane counts); turn
    a bullet that would hit the ship when there is time; and otherwise keep
    out of the lanes bullets reach first."""
    ship = frame["player"]["y"]
    shot = frame["shots"][0] if frame["shots"] else None
    shot_life = shot["life"] if shot else 0
    danger = [NEVER] * len(LANES)
    threat = (NEVER, 0)  # the first bullet at the mirror's cell, (frames, y)
    target = (NEVER, 0)  # the first whose reflection meets an enemy
    aims = [enemy for enemy in frame["enemies"] if enemy["kind"] == BOSS] or frame["enemies"]

    def in_time(meeting):
        steps = abs(lane_of(meeting[1]) - lane_of(ship))
        return max(shot_life, steps * ACTION) + LATENCY + 1 < meeting[0]

    def destroys(meeting):
        # An enemy is in the reflection's lane when it gets there; one that
        # hops is counted only up to its next hop.
        for enemy in aims:
            if lane_of(enemy["y"]) != lane_of(meeting[1]):
                continue
            reached = meeting[0] + (enemy["x"] - SHOT_CELL_RIGHT) / REFLECTION_SPEED + HOP_SLACK
            if enemy["kind"] in HOPPERS and (HOP_AGE - enemy["age"]) % HOP_PERIOD <= reached:
                continue
            return True
        return False

    def safest():
        # The lane bullets reach last, the nearest of those.
        return max(LANES, key=lambda y: (min(danger[lane_of(y)], HORIZON), -abs(y - ship)))

    for bullet in frame["bullets"]:
        at_shot = arrival(bullet, SHOT_CELL_RIGHT)
        if shot and shot_life > at_shot[0] and shot["y"] == at_shot[1]:
            continue
        at_ship = arrival(bullet, SHIP_CELL_RIGHT)
        lane = lane_of(at_ship[1])
        danger[lane] = min(danger[lane], at_ship[0])
        threat = min(threat, at_shot)
        if in_time(at_shot) and destroys(at_shot):
            target = min(target, at_shot)
    if target[0] == NEVER:
        hit_soon = threat[1] == ship and danger[lane_of(ship)] < HORIZON
        if threat[0] != NEVER and hit_soon and in_time(threat):
            target = threat
        else:
            target = (NEVER, safest())
    goal = target[1]
    if goal == ship and danger[lane_of(ship)] < min(target[0], 2 * ACTION):
        goal = safest()
    if goal != ship:
        up = goal < ship
        if danger[lane_of(ship - CELL if up else ship + CELL)] > 2 * ACTION:
            return "Up" if up else "Down"
    elif not shot and LATENCY < target[0] < HORIZON:
        return "z"
    return None


class Trace:
    """The trace's complete lines as the game writes them."""

    def __init__(self, path):
        self.path, self.file, self.rest = path, None, ""

    def new_frames(self):
        if self.file is None:
            if not os.path.exists(self.path):
                return []
            self.file = open(self.path)
        self.rest += self.file.read()
        *lines, self.rest = self.rest.split("\n")
        return [json.loads(line) for line in lines if line]


def main():
    trace_path, window, goal = sys.argv[1], int(sys.argv[2], 0), sys.argv[3]
    wanted = {"game-over": GAMEOVER, "clear": CLEAR}[goal]
    display = x11.Display()
    trace = Trace(trace_path)
    held, changed_at = None, -NEVER  # the key down, and the frame it went down or up
    last = None
    deadline = time.monotonic() + 240
    presses = 0
    while time.monotonic() < deadline:
        frames = trace.new_frames()
        if not frames:
            time.sleep(0.002)
            continue
        last = frames[-1]
        number, state = last["frame"], last["state"]
        if any(f["state"] in (GAMEOVER, CLEAR) for f in frames):
            break
        if held:
            if number >= changed_at + HOLD:
                display.key(held, False)
                held, changed_at = None, number
            continue
        if number < changed_at + HOLD:
            continue
        key = None
        if state == TITLE:
            key = "space"
        elif state == PLAY and goal == "clear":
            key = steer(last)
        if key:
            display.focus(window)
            display.key(key, True)
            held, changed_at = key, number
            presses += 1
    if held:
        display.key(held, False)
    ended = next((f for f in frames if f["state"] in (GAMEOVER, CLEAR)), last)
    # Held until the game has gone: it quits while Escape is down.
    display.focus(window)
    display.key("Escape", True)
    time.sleep(0.5)
    display.key("Escape", False)
    if ended is None:
        sys.exit("no trace from the game")
    print(f"{STATE_NAMES.get(ended['state'], ended['state'])} at frame {ended['frame']}, "
          f"play time {ended['playTime']}, {presses} presses")
    if ended["state"] != wanted:
        sys.exit(1)


if __name__ == "__main__":
    main()
