// The browser version played by key presses for a whole clear, and a race
// steered to its first split, at their own pace. It does not need the machine to itself (the steering waits on the
// page's frames), but the game takes most of a core for a minute and more,
// so the test command runs this file among its timing tests, one test at a
// time.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  start, stop, openGame, waitFor, verify, storedBest, pressKey, session, launchBrowser, outcomesShown, holdKeyUntil,
  framesOf, canvasShot, cellWhite, CLEAR_REPLAY, STATES, WORK, REPO,
} = require('./browser_page.js');
const {playToEnd} = require('./steer.js');

// The native game's trace of the committed clear (without its clock).
const GOLDEN = framesOf(fs.readFileSync(path.join(REPO, 'tests/golden/clear-seed-7.jsonl'), 'utf8'));

// The frames where the stage clock runs on after a wait for an empty field,
// in play, with the play time there: the wave splits, from a trace.
function waveSplits(frames) {
  return frames.filter((frame, i) => i > 0 && frame.state === STATES.PLAY && !frame.level.waiting &&
                                     frames[i - 1].level.waiting)
      .map((frame) => ({frame: frame.frame, playTime: frame.playTime}));
}

// Play frames as the timer reads them, in milliseconds (60 a second).
function playMs(frames) {
  return Math.floor(frames / 60) * 1000 + Math.floor((frames % 60) * 1000 / 60);
}

// Pixels of a split's gain in the box where the game draws its line
// (centred on y 150, 13 glyphs of 16 pixels about x 320): green ahead, red
// behind, white even.
function splitPixels(image, gainMs) {
  let count = 0;
  for (let y = 142; y < 158; y++) {
    for (let x = 320 - 13 * 8; x < 320 + 13 * 8; x++) {
      const [r, g, b] = image.at(x, y);
      if (gainMs < 0 ? g > 200 && r < 150 : gainMs > 0 ? r > 200 && g < 150 : r > 200 && g > 200 && b > 200) count++;
    }
  }
  return count;
}

// Pixels of a glyph drawn dim, grey on the band's black, in a lane's cell.
function dimPixels(image, column, laneY) {
  let count = 0;
  for (let y = laneY - 12; y < laneY + 12; y++) {
    for (let x = 26 * column + 1; x < 26 * column + 25; x++) {
      const [r, g, b] = image.at(x, y);
      if (r === g && g === b && r > 30 && r < 150) count++;
    }
  }
  return count;
}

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

test("a race from the board (?race=ID): that run's seed, its ghost beside the ship as it stood in the committed trace, the first split's gain at the split's frame, a game recorded as played here; at a phone's width the page fits; a run that cannot race is refused in the game's words before it starts", async (t) => {
  const boardUrl = session.boardUrl;
  const clear = fs.readFileSync(path.join(REPO, CLEAR_REPLAY), 'utf8');
  const sent = await fetch(boardUrl + 'api/runs', {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({name: 'Falcon', run: clear}),
  });
  const kept = await sent.json();
  assert.equal(sent.status, 201, JSON.stringify(kept));
  // A browser of its own: the best it is given below is no other test's.
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const {page, problems} = await openGame(`${boardUrl}play/?race=${kept.id}&trace`, browser);
  await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
  assert.deepEqual(await page.evaluate(() => Module.vesk.raced()), {id: String(kept.id), run: clear});
  assert.equal(await page.textContent('#race'),
               `Racing run ${kept.id} of the board: its ship dim beside yours, your gain or loss at each split.`);
  const record = await page.evaluate(() => Module.vesk.record());
  assert.deepEqual(record.split('\n').slice(0, 2), ['seed 7', `# race against /race/board-run-${kept.id}.txt`],
                   'on the raced run\'s seed');
  const title = await page.evaluate(() => ({race: Module.vesk.race(), frame: Module.vesk.lastTrace().frame}));
  assert.deepEqual(title.race, {frame: title.frame, ghost: null, shown: null, gains: []}, 'no ghost on the title');

  // Steered by keys to the first split; at each frame the ghost is the
  // clear's ship at the same count of play frames (the committed trace's
  // play frames, in order), and the game's frame is the trace's.
  const clearPlay = GOLDEN.filter((frame) => frame.state === STATES.PLAY);
  const [clearWave1] = waveSplits(GOLDEN);
  assert.deepEqual(clearWave1, {frame: 404, playTime: 374}, 'wave 1 of the clear, as the golden trace has it');
  // What the race shows, sampled in the page at every animation frame.
  await page.evaluate(() => {
    window.raceSeen = [];
    (function sample() {
      const trace = Module.vesk.lastTrace();
      window.raceSeen.push({race: Module.vesk.race(), frame: trace.frame, state: trace.state, playTime: trace.playTime});
      requestAnimationFrame(sample);
    })();
  });
  const presses = await playToEnd(page, 120, () => {
    const trace = Module.vesk.lastTrace();
    return Module.vesk.race().gains.length > 0 || (trace.state === 1 && trace.playTime >= 120);
  });
  // Stopped once after two seconds of play for a picture with no split yet.
  assert.equal(await page.evaluate(() => Module.vesk.race().gains.length), 0, `no split yet, ${presses} presses`);
  const shotBefore = await canvasShot(page);
  await playToEnd(page, 120, () => Module.vesk.race().gains.length > 0);
  const shown = [];
  for (let i = 0; i < 5 && shown.length === 0; i++) {
    const before = await page.evaluate(() => Module.vesk.race());
    const image = await canvasShot(page);
    const after = await page.evaluate(() => Module.vesk.race());
    if (before.shown && after.shown) shown.push({split: after.shown, image});
  }
  const seen = await page.evaluate(() => window.raceSeen);
  let ghosts = 0;
  for (const {race, frame, state, playTime} of seen) {
    assert.equal(race.frame, frame, 'the race follows the frame the trace ends at');
    if (state !== STATES.PLAY) continue;
    const theirs = clearPlay[playTime];
    assert.deepEqual([race.ghost.x, race.ghost.y, race.ghost.alive], [theirs.player.x, theirs.player.y, theirs.player.alive],
                     `ghost at frame ${frame}, play frame ${playTime}`);
    ghosts++;
  }
  assert.ok(ghosts > 30, `the ghost checked at ${ghosts} frames`);
  t.diagnostic(`the ghost checked at ${ghosts} frames of play`);

  // The split where the page's own trace has it, its gain against the
  // clear's by the timer's arithmetic, shown from that frame.
  const [wave1] = waveSplits(framesOf(await page.evaluate(() => Module.vesk.trace())));
  assert.ok(wave1, 'the racer reached wave 1');
  const gain = {split: 'wave 1', ...wave1, gainMs: playMs(wave1.playTime) - playMs(clearWave1.playTime)};
  assert.deepEqual((await page.evaluate(() => Module.vesk.race())).gains, [gain]);
  for (const {race, frame} of seen) {
    const showing = frame >= wave1.frame && frame < wave1.frame + 120;  // two seconds from the split
    assert.deepEqual(race.shown, showing ? gain : null, `the split shown at frame ${frame}`);
  }
  assert.ok(seen.at(-1).frame >= wave1.frame, 'seen at the split');
  assert.equal(shown.length, 1, 'a picture taken while the gain shows');
  assert.deepEqual(shown[0].split, gain);
  assert.ok(splitPixels(shown[0].image, gain.gainMs) > 100, `the gain drawn: ${splitPixels(shown[0].image, gain.gainMs)} pixels`);
  assert.equal(splitPixels(shotBefore, gain.gainMs), 0, 'nothing there before the split');
  t.diagnostic(`wave 1 at frame ${wave1.frame}, ${gain.gainMs} ms against the clear`);

  assert.deepEqual(problems, []);
  await page.close();

  // Raced again, the racer idle in lane 0 after Space: from play frame 78
  // to 222 the clear's ship stands in lane 2 or 1 (the golden trace), where
  // the picture shows it dim, in the same cell before and after it was taken.
  const idle = await openGame(`${boardUrl}play/?race=${kept.id}`, browser);
  await waitFor(idle.page, () => Module.vesk.frames() > 30, null, 120);
  await holdKeyUntil(idle.page, 'Space', (state) => Module.vesk.lastTrace().state !== state, STATES.TITLE, 60);
  await waitFor(idle.page, () => Module.vesk.lastTrace().playTime >= 80, null, 30);
  let ghostShot = null;
  const look = () => idle.page.evaluate(() => ({race: Module.vesk.race(), ship: Module.vesk.lastTrace().player}));
  for (let i = 0; i < 20 && !ghostShot; i++) {
    const before = await look();
    const image = await canvasShot(idle.page);
    const after = await look();
    const ghost = after.race.ghost;
    if (ghost && before.race.ghost && ghost.y === before.race.ghost.y && ghost.x === before.race.ghost.x &&
        after.ship.y === before.ship.y && ghost.y !== after.ship.y) {
      ghostShot = {image, ghost, ship: after.ship};
    }
  }
  assert.ok(ghostShot, 'the ghost seen apart from the ship');
  const {image, ghost, ship} = ghostShot;
  assert.equal(ship.y, 201, 'the idle ship in lane 0');
  const column = Math.floor(ghost.x / 26);
  assert.ok(dimPixels(image, column, ghost.y) > 10, `the ghost dim at ${ghost.x}, ${ghost.y}`);
  assert.equal(cellWhite(image, column, ghost.y), 0, 'the ghost drawn dim, not white');
  assert.ok(cellWhite(image, Math.floor(ship.x / 26), ship.y) > 20, 'the ship itself white');
  assert.equal(dimPixels(image, column, 279), 0, 'nothing dim in the lane neither holds');

  // The race ends as a game played here: its run verifies as the page says.
  const ended = await outcomesShown(idle.page, 120);
  const file = path.join(WORK, 'race-run.txt');
  const [download] = await Promise.all([idle.page.waitForEvent('download'), idle.page.click('#download')]);
  await download.saveAs(file);
  assert.match(fs.readFileSync(file, 'utf8'), new RegExp(`^seed 7\n# race against /race/board-run-${kept.id}.txt\n`));
  assert.equal(verify(file), ended + '\n');

  // At a phone's width the race's line and the game fit, nothing scrolls sideways.
  await idle.page.setViewportSize({width: 390, height: 844});
  assert.ok(await idle.page.evaluate(() => document.documentElement.scrollWidth) <= 390);
  for (const id of ['#race', '#canvas', '#download']) {
    const box = await idle.page.locator(id).boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= 390, `${id} on the screen: ${JSON.stringify(box)}`);
  }
  await idle.page.screenshot({path: path.join(WORK, 'race-phone.png')});
  assert.deepEqual(idle.problems, []);
  await idle.page.close();

  // A run watched against the board's run: the clear against itself, even
  // at wave 1 (frame 404, as the golden trace has it) once the viewer is past it.
  const against = await openGame(`${boardUrl}play/?input=replays/clear-seed-7.txt&race=${kept.id}`, browser);
  await waitFor(against.page, () => Module.vesk.viewer() !== null, null, 120);
  assert.equal(await against.page.textContent('#race'),
               `Watched against run ${kept.id} of the board: its ship dim beside the one watched, the gain or loss at each split.`);
  await against.page.getByRole('toolbar', {name: 'Viewer controls'}).getByRole('button', {name: 'Pause', exact: true}).click();
  await waitFor(against.page, () => Module.vesk.viewer().paused, null, 10);
  await against.page.locator('#scrubber').fill('450');
  await waitFor(against.page, () => Module.vesk.viewer().frame === 450, null, 30);
  const watched = await against.page.evaluate(() => Module.vesk.race());
  assert.deepEqual(watched.gains, [{split: 'wave 1', ...clearWave1, gainMs: 0}]);
  assert.deepEqual([watched.ghost.x, watched.ghost.y], [GOLDEN[450].player.x, GOLDEN[450].player.y]);
  assert.deepEqual(against.problems, []);
  await against.page.close();

  // Refused before the first frame: a run the board does not hold, and a
  // best kept here that is practice (Race the best run), each in the words
  // of the page or the game; nothing is played nor recorded.
  const practice = clear.replace(/^seed 7\n/m, 'seed 7\npractice 40\n');
  const refusals = [
    {address: `${boardUrl}play/?race=999`, said: 'Not raced: run 999 of the board: HTTP 404.'},
    {address: `${boardUrl}play/`, best: practice,
     said: 'Not raced: MOSSFALCON_RACE: /race/best.txt: practice from frame 40, taken over from a watched run: its times are not one run\'s'},
  ];
  for (const {address, best, said} of refusals) {
    const refused = await openGame(address, browser);
    if (best) {
      await refused.page.evaluate((run) => localStorage.setItem(
          'mossfalcon.best', JSON.stringify({time: '00:53:516', playTime: 3211, line: 'GAME CLEAR', run})), best);
      await refused.page.reload();
      const raced = refused.page.waitForEvent('load');
      await refused.page.click('#race-best');
      await raced;
      assert.equal(new URL(refused.page.url()).search, '?race=best');
    }
    await waitFor(refused.page, () => Module.vesk.ended(), null, 120);
    await waitFor(refused.page, (text) => document.getElementById('status').textContent === text, said, 5).catch(() => {});
    assert.equal(await refused.page.textContent('#status'), said);
    assert.equal(await refused.page.evaluate(() => Module.vesk.lastTrace()), null, 'no frame played');
    assert.equal(await refused.page.evaluate(() => Module.vesk.record()), null, 'nothing recorded');
    await refused.page.close();
  }
});
