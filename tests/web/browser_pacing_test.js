// The browser version's checks of real time, which any work beside them on
// the machine stretches: the frame pacing, the music's fade, and a clear
// steered by key presses, which a late press can lose. The test command
// runs this file alone; browser_test.js holds the rest.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  start, stop, openGame, waitFor, verify, storedBest, pressKey, canvasShot, whitePixels, cellWhite,
  framesOf, musicFrame, session, CLEAR_REPLAY, STATES, WORK,
} = require('./browser_page.js');
const {playToEnd} = require('./steer.js');

before(start);
after(stop);

test('title, play and the mirror from real key presses; a key starts the sound', async () => {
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

  // Paced at 16 ms: once loaded, many frames come exactly 16 ms apart (or
  // one less, when the trace read the clock later in the frame before). A
  // busy machine stretches some frames, a few by tens of milliseconds, so
  // neither the commonest period nor the mean tells 16 from 17; but a frame
  // time of 17 ms, or sleeping in browser-stretched 4 ms steps (19 or 20 ms),
  // leaves next to none at 16 or less.
  const ticks = (await page.evaluate(() => Module.vesk.trace())).trim().split('\n')
                    .map((line) => JSON.parse(line).ticks).slice(60, 151);
  const periods = {};
  for (let i = 1; i < ticks.length; i++) {
    periods[ticks[i] - ticks[i - 1]] = (periods[ticks[i] - ticks[i - 1]] || 0) + 1;
  }
  const quick = Object.entries(periods).filter(([ms]) => Number(ms) <= 16)
                    .reduce((sum, [, count]) => sum + count, 0);
  assert.ok(quick >= (ticks.length - 1) / 4, `periods (ms: count) ${JSON.stringify(periods)}`);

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

test('the clear replay\'s first music fades out over 5 s, and the next starts at full volume', async () => {
  const NEXT_MUSIC = 'play resource/sound/bgm2.ogg loops 0 fadeIn 0';
  const {page, problems} = await openGame(`?input=${CLEAR_REPLAY}&trace`);
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  // The music's gain, sampled by the page ten times a second with the frame.
  await page.evaluate(() => {
    window.musicSamples = [];
    setInterval(() => {
      const audio = SDL.music.audio;
      window.musicSamples.push({
        frame: Module.vesk.frames(),
        playing: !!audio,
        gain: audio && audio.webAudioGainNode ? audio.webAudioGainNode.gain.value : null,
      });
    }, 100);
  });
  // Played on until a second past the next music's start (the whole run is
  // checked frame for frame against the native game in browser_test.js).
  await page.waitForFunction((call) => (Module.vesk.trace() || '').includes(call), NEXT_MUSIC,
                             {timeout: 300 * 1000, polling: 500});
  const playing = await page.evaluate(() => Module.vesk.frames());
  await waitFor(page, (frame) => Module.vesk.frames() > frame + 60, playing, 30);
  const frames = framesOf(await page.evaluate(() => Module.vesk.trace()));
  const samples = await page.evaluate(() => window.musicSamples);
  assert.deepEqual(problems, []);
  await page.close();

  // The stage's first music stops with a 5 s fade, and the next one starts
  // some seconds after that. Frames last 16 ms or more, so the first 150
  // frames of the fade fall within its 5 s and the fade is over by 320
  // frames: heard fading, not cut at once, then halted, as SDL_mixer does;
  // and the next music starts at full volume.
  const stop = musicFrame(frames, 'stop fadeOut 5000');
  const next = musicFrame(frames, NEXT_MUSIC);
  assert.ok(stop > 0 && next > stop + 330, `fade from frame ${stop}, next music at ${next}`);
  const fading = samples.filter((s) => s.frame > stop + 5 && s.frame < stop + 150);
  assert.ok(fading.length > 10, 'samples during the fade');
  assert.ok(fading.every((s) => s.playing && s.gain !== null), 'the music plays on while it fades');
  const gains = fading.map((s) => s.gain);
  assert.ok(gains.some((g) => g > 0.05 && g < 0.95), `a partial gain: ${gains.join(' ')}`);
  for (let i = 1; i < gains.length; i++) assert.ok(gains[i] <= gains[i - 1], 'never louder');
  const after = samples.filter((s) => s.frame > stop + 320 && s.frame < next);
  assert.ok(after.length > 0 && after.every((s) => !s.playing), 'halted once faded out');
  const replaced = samples.filter((s) => s.frame > next && s.gain !== null);
  assert.ok(replaced.length > 0 && replaced[0].gain === 1, 'the next music at full volume');
});

test('a clear played here by key presses becomes the best time, kept across a reload with its run, and goes to the board', async (t) => {
  // The seed the launcher's driven clear plays too.
  const {page, problems} = await openGame('?seed=7');
  await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
  assert.equal(await storedBest(page), null, 'a fresh browser keeps no best time');
  assert.equal(await page.textContent('#best'), 'No clear yet.');

  const presses = await playToEnd(page, 300);
  const outcomes = await page.evaluate(() => Module.vesk.outcomes());
  assert.equal(outcomes.length, 1, `steered to ${JSON.stringify(outcomes)} by ${presses} presses`);
  const [outcome] = outcomes;
  assert.equal(outcome.result, 'GAME CLEAR', `steered to ${outcome.line} by ${presses} presses`);
  t.diagnostic(`${outcome.line}, ${presses} presses`);
  // The page takes the game's outcomes four times a second.
  await waitFor(page, () => !document.getElementById('watch-best').hidden, null, 5).catch(() => {});
  assert.equal(await page.textContent('#best'), outcome.time, 'a clear played here is the best');
  const run = await page.evaluate(() => Module.vesk.run());
  const file = path.join(WORK, 'played-clear.txt');
  fs.writeFileSync(file, run);
  assert.equal(verify(file), outcome.line + '\n', 'the run kept verifies as the clear played');

  // The board that serves the page takes the clear played here, and ranks it.
  assert.equal(await page.isVisible('#board-form'), true, 'a clear played here is offered');
  await page.fill('#board-name', 'Steered');
  await page.click('#board-submit');
  await waitFor(page, () => /^Board: /.test(document.getElementById('board-answer').textContent), null, 30);
  const answer = await page.textContent('#board-answer');
  const board = await (await fetch(session.boardUrl + 'api/board')).json();
  const entry = board.entries.find((e) => e.name === 'Steered');
  assert.ok(entry, `on the board: ${JSON.stringify(board)}`);
  assert.equal(entry.time, outcome.time);
  assert.equal(answer, `Board: rank ${entry.rank} of ${board.total} with ${outcome.time}`);
  assert.equal(await page.isHidden('#board-form'), true, 'sent once');

  await page.reload();
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  assert.equal(await page.textContent('#best'), outcome.time, 'the best time after a reload');
  assert.equal(await page.inputValue('#board-name'), 'Steered', 'the name remembered');
  assert.ok(await page.evaluate(() => JSON.parse(localStorage.getItem('mossfalcon.board')).keys.steered),
            'the key of the name claimed, kept');
  const watching = page.waitForEvent('load');
  await page.click('#watch-best');
  await watching;
  await waitFor(page, () => Module.vesk.watched() !== null, null, 120);
  assert.equal(await page.evaluate(() => Module.vesk.watched()), run, 'the best run is the clear played');
  assert.deepEqual(problems, []);
  await page.close();
});
