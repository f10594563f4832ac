// The browser version played at its own pace for long stretches: the music's
// fade, and a clear steered by key presses. Neither needs the machine to
// itself (frames only last longer under load, which the fade's checks
// allow, and the steering waits on the page's frames), but each game takes
// most of a core for a minute, so the test command runs this file among its
// timing tests, one test at a time.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  start, stop, openGame, waitFor, verify, storedBest, pressKey, framesOf, musicFrame, session, CLEAR_REPLAY,
  STATES, WORK,
} = require('./browser_page.js');
const {playToEnd} = require('./steer.js');

before(start);
after(stop);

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
  // A space and a Z typed as a player types them, each held for frames: the
  // game, resting on its clear, hears neither.
  await page.fill('#board-name', 'Steered');
  await pressKey(page, 'Space');
  await pressKey(page, 'z');
  await page.click('#board-submit');
  await waitFor(page, () => /^Board: /.test(document.getElementById('board-answer').textContent), null, 30);
  const answer = await page.textContent('#board-answer');
  const board = await (await fetch(session.boardUrl + 'api/board')).json();
  const entry = board.entries.find((e) => e.name === 'Steered z');
  assert.ok(entry, `on the board: ${JSON.stringify(board)}`);
  assert.equal(entry.time, outcome.time);
  assert.equal(answer, `Board: rank ${entry.rank} of ${board.total} with ${outcome.time}`);
  assert.equal(await page.isHidden('#board-form'), true, 'sent once');
  assert.equal((await page.evaluate(() => Module.vesk.outcomes())).length, 1, 'no game started by typing');
  assert.notEqual(await page.evaluate(() => Module.vesk.lastTrace().state), STATES.PLAY);

  await page.reload();
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  assert.equal(await page.textContent('#best'), outcome.time, 'the best time after a reload');
  assert.equal(await page.inputValue('#board-name'), 'Steered z', 'the name remembered');
  assert.ok(await page.evaluate(() => JSON.parse(localStorage.getItem('mossfalcon.board')).keys['steered z']),
            'the key of the name claimed, kept');
  const watching = page.waitForEvent('load');
  await page.click('#watch-best');
  await watching;
  await waitFor(page, () => Module.vesk.watched() !== null, null, 120);
  assert.equal(await page.evaluate(() => Module.vesk.watched()), run, 'the best run is the clear played');
  assert.deepEqual(problems, []);
  await page.close();
});
