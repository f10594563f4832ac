// Plays the page's game by real key presses while reading its trace, as
// tests/launcher/drive.py plays the native one: Space on the title, then in
// play the steering below, until a game ends.
//
// A key is held until the trace shows two more frames, and all keys stay up
// for two frames after, because the game samples the keys once a frame and
// reacts to a press. From the frame read to the frame a press takes effect
// is one to three frames, so the steering looks that far ahead and moves
// only where the next bullets leave room for a whole press.
'use strict';
const {setTimeout: sleep} = require('node:timers/promises');
const {STATES} = require('./browser_page.js');

// The board, as the game draws it.
const CELL = 26;
const LANES = [0, 1, 2, 3].map((lane) => 201 + CELL * lane);
const SHOT_CELL_RIGHT = 2 * CELL + CELL / 2;
const SHIP_CELL_RIGHT = CELL + CELL / 2;
const REFLECTION_SPEED = 20;  // pixels a frame
const BOSS = 3;
const HOPPERS = [2, 3];  // the kinds that change lanes: at this age, then every period
const HOP_AGE = 60;
const HOP_PERIOD = 300;
const HOP_SLACK = 2;  // frames: a reflection due this close to a hop counts as too late

const NEVER = 2 ** 30;
const LATENCY = 3;  // frames from the frame read to the frame a press acts in
const HOLD = 2;     // frames a key is held, and then left up
const ACTION = LATENCY + 2 * HOLD;  // frames from one decision to the next
const HORIZON = 50;

function laneOf(y) {
  for (let lane = 0; lane < LANES.length - 1; lane++) {
    if (y <= LANES[lane] + CELL / 2) return lane;
  }
  return LANES.length - 1;
}

// [frames, y] when the bullet's x falls below `right`: one cell every
// `period` updates, diagonals bouncing off the outer lanes.
function arrival(bullet, right) {
  const period = Math.max(bullet.period, 1);
  let {x, y} = bullet;
  let dy = {135: -CELL, 225: CELL}[Math.round(bullet.angle)] || 0;
  let frames = 0;
  let wait = Math.max(period - bullet.stepCount, 1);
  while (x >= right) {
    frames += wait;
    wait = period;
    x -= CELL;
    y += dy;
    if (y < LANES[0] || y > LANES.at(-1)) {
      y = Math.min(Math.max(y, LANES[0]), LANES.at(-1));
      dy = -dy;
    }
  }
  return [frames, y];
}

// Lexical order of [a, b] pairs.
function before(p, q) { return p[0] < q[0] || (p[0] === q[0] && p[1] < q[1]); }

// The key to press now, or null: meet, with a new mirror in its lane, the
// next bullet whose reflection would destroy an enemy (once the boss stands,
// only the boss clears the stage: then only its lane counts); turn a bullet
// that would hit the ship when there is time; and otherwise keep out of the
// lanes bullets reach first.
function steer(frame) {
  const ship = frame.player.y;
  const shot = frame.shots.length ? frame.shots[0] : null;
  const shotLife = shot ? shot.life : 0;
  const danger = LANES.map(() => NEVER);
  let threat = [NEVER, 0];  // the first bullet at the mirror's cell, [frames, y]
  let target = [NEVER, 0];  // the first whose reflection meets an enemy
  const bosses = frame.enemies.filter((enemy) => enemy.kind === BOSS);
  const aims = bosses.length ? bosses : frame.enemies;

  const inTime = ([frames, y]) =>
    Math.max(shotLife, Math.abs(laneOf(y) - laneOf(ship)) * ACTION) + LATENCY + 1 < frames;
  // An enemy is in the reflection's lane when it gets there; one that hops
  // is counted only up to its next hop.
  const destroys = ([frames, y]) => aims.some((enemy) => {
    if (laneOf(enemy.y) !== laneOf(y)) return false;
    const reached = frames + (enemy.x - SHOT_CELL_RIGHT) / REFLECTION_SPEED + HOP_SLACK;
    const hop = (((HOP_AGE - enemy.age) % HOP_PERIOD) + HOP_PERIOD) % HOP_PERIOD;
    return !HOPPERS.includes(enemy.kind) || hop > reached;
  });
  // The lane bullets reach last, the nearest of those.
  const safest = () => {
    let best = null;
    let lane = ship;
    for (const y of LANES) {
      const key = [Math.min(danger[laneOf(y)], HORIZON), -Math.abs(y - ship)];
      if (best === null || before(best, key)) [best, lane] = [key, y];
    }
    return lane;
  };

  for (const bullet of frame.bullets) {
    const atShot = arrival(bullet, SHOT_CELL_RIGHT);
    if (shot && shotLife > atShot[0] && shot.y === atShot[1]) continue;
    const atShip = arrival(bullet, SHIP_CELL_RIGHT);
    const lane = laneOf(atShip[1]);
    danger[lane] = Math.min(danger[lane], atShip[0]);
    if (before(atShot, threat)) threat = atShot;
    if (inTime(atShot) && destroys(atShot) && before(atShot, target)) target = atShot;
  }
  if (target[0] === NEVER) {
    const hitSoon = threat[1] === ship && danger[laneOf(ship)] < HORIZON;
    target = threat[0] !== NEVER && hitSoon && inTime(threat) ? threat : [NEVER, safest()];
  }
  let goal = target[1];
  if (goal === ship && danger[laneOf(ship)] < Math.min(target[0], 2 * ACTION)) goal = safest();
  if (goal !== ship) {
    const up = goal < ship;
    if (danger[laneOf(up ? ship - CELL : ship + CELL)] > 2 * ACTION) return up ? 'ArrowUp' : 'ArrowDown';
  } else if (!shot && LATENCY < target[0] && target[0] < HORIZON) {
    return 'z';
  }
  return null;
}

// Plays from the title until the game writes an outcome, `done` (a
// function run in the page at each new frame) holds, or the time runs out;
// the number of presses.
async function playToEnd(page, seconds, done = null) {
  let held = null;
  let changedAt = -NEVER;  // the frame the key went down or up
  let seen = -1;
  let presses = 0;
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    const {ended, frame} = await page.evaluate(
        () => ({ended: Module.vesk.outcomes().length > 0, frame: Module.vesk.lastTrace()}));
    if (ended) break;
    if (!frame || frame.frame === seen) {
      await sleep(2);
      continue;
    }
    seen = frame.frame;
    if (done && await page.evaluate(done)) break;
    if (held) {
      if (frame.frame >= changedAt + HOLD) {
        await page.keyboard.up(held);
        [held, changedAt] = [null, frame.frame];
      }
      continue;
    }
    if (frame.frame < changedAt + HOLD) continue;
    const key = frame.state === STATES.TITLE ? 'Space' : frame.state === STATES.PLAY ? steer(frame) : null;
    if (key) {
      await page.keyboard.down(key);
      [held, changedAt] = [key, frame.frame];
      presses++;
    }
  }
  if (held) await page.keyboard.up(held);
  return presses;
}

module.exports = {playToEnd};
