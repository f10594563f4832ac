// The browser version played by key presses for a whole clear, at its own
// pace. It does not need the machine to itself (the steering waits on the
// page's frames), but the game takes most of a core for a minute and more,
// so the test command runs this file among its timing tests, one test at a
// time.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  start, stop, openGame, waitFor, verify, storedBest, pressKey, session, STATES, WORK,
} = require('./browser_page.js');
const {playToEnd} = require('./steer.js');

before(start);
after(stop);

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
