// The browser version's frame pacing, which any work beside it on the
// machine stretches: the test command runs this file alone.
// browser_played_test.js and browser_test.js hold the rest.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {
  start, stop, openGame, waitFor, pressKey, canvasShot, whitePixels, cellWhite, STATES,
} = require('./browser_page.js');

before(start);
after(stop);

test('title, play and the mirror from real key presses; a key starts the sound', async (t) => {
  const {page, problems} = await openGame('?trace');
  await waitFor(page, () => Module.vesk.frames() > 150, null, 120);

  const title = await page.evaluate(() => Module.vesk.lastTrace());
  assert.equal(title.state, 0, 'the title state');
  const titleShot = await canvasShot(page);
  assert.equal(titleShot.width, 640);
  assert.equal(titleShot.height, 480);
  // "MOSS FALCON <ASCII>" across the top lane; nothing yet in front of the ship.
  assert.ok(whitePixels(titleShot, 168, 190, 472, 212) > 300, 'title text drawn');
  assert.equal(cellWhite(titleShot, 1, 201), 0, 'no mirror on the title');
  assert.ok(cellWhite(titleShot, 0, 201) > 20, 'the ship ">" in the top lane');

  // Paced at 16 ms: a frame with time left of its 16 ms sleeps until 16 ms
  // after the frame before began, so many such frames come exactly 16 ms
  // apart (or one less, when the trace read the clock later in the frame
  // before). Neither the commonest period nor the mean tells 16 from 17; but
  // a frame time of 17 ms, or sleeping in browser-stretched 4 ms steps (19 or
  // 20 ms), leaves next to none at 16 or less. Only the frames that slept,
  // woken on time, tell: one whose work outlasts 16 ms, or whose sleep the
  // browser ends late (a slow or busy machine, at times most frames), comes
  // late whatever the pacing. So the test waits, within a bound, for 60
  // such frames after the first 60, the page's loading.
  const LOADING_FRAMES = 60;
  const SLEPT_FRAMES = 60;
  const SLEPT_ON_TIME = 1;  // as Module.vesk.slept() says it
  const WAIT_SECONDS = 60;
  const enoughSlept = ({after, count, how}) =>
    Module.vesk.slept().slice(after).filter((slept) => slept === how).length >= count;
  await waitFor(page, enoughSlept, {after: LOADING_FRAMES, count: SLEPT_FRAMES, how: SLEPT_ON_TIME},
                WAIT_SECONDS).catch(() => {});
  const {trace, slept} = await page.evaluate(() => ({trace: Module.vesk.trace(), slept: Module.vesk.slept()}));
  const ticks = trace.trim().split('\n').map((line) => JSON.parse(line).ticks);
  const periods = {};
  let counted = 0;
  for (let i = LOADING_FRAMES + 1; i < ticks.length && counted < SLEPT_FRAMES; i++) {
    if (slept[i] !== SLEPT_ON_TIME) continue;
    periods[ticks[i] - ticks[i - 1]] = (periods[ticks[i] - ticks[i - 1]] || 0) + 1;
    counted++;
  }
  assert.equal(counted, SLEPT_FRAMES,
               `in ${WAIT_SECONDS} s, ${counted} frames of ${ticks.length - LOADING_FRAMES} slept and woke on time ` +
               '(a correct pacer on a machine that draws this page at 60 frames a second has most)');
  const quick = Object.entries(periods).filter(([ms]) => Number(ms) <= 16)
                    .reduce((sum, [, count]) => sum + count, 0);
  const shown = `periods of the frames that slept (ms: count) ${JSON.stringify(periods)}`;
  t.diagnostic(`${shown}, among ${ticks.length - LOADING_FRAMES} frames`);
  assert.ok(quick >= counted / 4, shown);

  // The framework's keys: a page cannot be iconified (F5) and the browser
  // takes its own screenshots (F12), but neither ends the game, nor does the
  // cursor toggle (F10).
  for (const key of ['F5', 'F10', 'F12']) {
    const before = await page.evaluate(() => Module.vesk.frames());
    await pressKey(page, key);
    await waitFor(page, (start) => Module.vesk.frames() > start + 10, before, 10);
    assert.equal(await page.evaluate(() => Module.vesk.ended()), false, `still running after ${key}`);
  }

  // The page's sound waits for a gesture (as a browser without one keeps
  // it); the next key press turns it on.
  await page.evaluate(() => SDL.audioContext.suspend());
  assert.equal(await page.evaluate(() => Module.vesk.audioState()), 'suspended');

  await pressKey(page, 'Space');
  await waitFor(page, (state) => Module.vesk.lastTrace().state === state, STATES.PLAY, 30);
  const playShot = await canvasShot(page);
  await waitFor(page, () => Module.vesk.audioState() === 'running', null, 10);
  // The title has gone from the left of the lane (enemies enter on the right).
  assert.equal(whitePixels(playShot, 168, 190, 300, 212), 0, 'title text gone in play');
  assert.equal(cellWhite(playShot, 1, 201), 0, 'no mirror before fire');

  await pressKey(page, 'z');
  await waitFor(page, () => Module.vesk.lastTrace().shots.length > 0, null, 10);
  const mirror = (await page.evaluate(() => Module.vesk.lastTrace())).shots[0];
  assert.deepEqual([mirror.x, mirror.y], [39, 201], 'the mirror in front of the ship');
  const markShot = await canvasShot(page);
  assert.ok(cellWhite(markShot, 1, 201) > 30, 'the mirror "#" drawn in front of the ship');

  // A step down with the arrow key moves the ship a lane.
  await pressKey(page, 'ArrowDown');
  await waitFor(page, () => Module.vesk.lastTrace().player.y === 227, null, 10);

  assert.deepEqual(problems, []);
  await page.close();
});
