// The browser version in headless Chromium, driven with real key presses:
// everything but its checks of real time (browser_pacing_test.js), so that
// this file may run beside other work. Environment: as browser_page.js,
// and NATIVE_BINARY (the native game, run under the same X display for the
// replay comparison), VERIFY_BINARY (the native mossfalcon-verify, the
// judge of the page's runs).
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {
  session, start, stop, openGame, waitFor, pressKey, framesOf, CLEAR_REPLAY, STATES, WORK, REPO,
} = require('./browser_page.js');

const NATIVE_BINARY = process.env.NATIVE_BINARY;
const VERIFY_BINARY = process.env.VERIFY_BINARY;

before(start);
after(stop);

function startNativeReplay(directory) {
  fs.symlinkSync(path.join(REPO, 'resource'), path.join(directory, 'resource'));
  const game = spawn(NATIVE_BINARY, [], {
    cwd: directory,
    stdio: ['ignore', 'pipe', 'inherit'],
    env: {...process.env, SDL_AUDIODRIVER: 'dummy', MOSSFALCON_INPUT: path.join(REPO, CLEAR_REPLAY),
          MOSSFALCON_TRACE: path.join(directory, 'trace.jsonl')},
  });
  let output = '';
  game.stdout.on('data', (chunk) => { output += chunk; });
  return new Promise((resolve, reject) => {
    game.on('error', reject);
    game.on('exit', (code) => resolve({code, output}));
  });
}

test('the clear replay runs as natively, frame for frame', async () => {
  assert.ok(process.env.DISPLAY, 'the native run needs an X display (scripts/test.sh gives one)');
  // Both run at once: each paces itself, and neither's frames depend on time.
  const nativeDirectory = fs.mkdtempSync(path.join(WORK, 'native-'));
  const native = startNativeReplay(nativeDirectory);

  const {page, problems, output} = await openGame(`?input=${CLEAR_REPLAY}&trace`);
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  await waitFor(page, () => Module.vesk.ended(), null, 420);
  const browserFrames = framesOf(await page.evaluate(() => Module.vesk.trace()));
  assert.ok(output.includes('dVesk system quit.'), 'the run ends with Escape, as natively');
  assert.deepEqual(problems, []);
  await page.close();

  const {code, output: nativeOutput} = await native;
  assert.equal(code, 0);
  assert.equal(nativeOutput, 'dVesk system quit.\n');
  const nativeFrames = framesOf(fs.readFileSync(path.join(nativeDirectory, 'trace.jsonl'), 'utf8'));

  // The same end: the clear screen, then Escape in the same frame.
  assert.equal(browserFrames.at(-1).state, STATES.CLEAR);
  assert.equal(nativeFrames.at(-1).state, STATES.CLEAR);
  assert.equal(browserFrames.length, nativeFrames.length, 'frames before Escape');
  // And the same way there, every object and every sound call in every frame.
  for (let i = 0; i < nativeFrames.length; i++) {
    assert.deepEqual(browserFrames[i], nativeFrames[i], `frame ${i}`);
  }
});

// What mossfalcon-verify prints for a run file: one line per game.
function verify(file) {
  assert.ok(VERIFY_BINARY, 'VERIFY_BINARY names the native verifier');
  return execFileSync(VERIFY_BINARY, [file], {encoding: 'utf8'});
}

async function outcomesShown(page) {
  return page.textContent('#outcomes');
}

async function waitForOutcomes(page, text, seconds) {
  await waitFor(page, (expected) => document.getElementById('outcomes').textContent === expected, text, seconds);
}

test('a game over played by keys: its download passes the verifier, its link and the file play it again', async (t) => {
  await session.browser.grantPermissions(['clipboard-read', 'clipboard-write'],
                                        {origin: new URL(session.baseUrl).origin});
  const {page, problems} = await openGame('');
  await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
  assert.equal(await page.isDisabled('#download'), true, 'nothing to download before a game has ended');
  assert.equal(await page.textContent('h1'), 'MOSS FALCON <ASCII>');

  // A ship that does nothing is hit by the first bullet that reaches it.
  await pressKey(page, 'Space');
  await waitFor(page, () => document.getElementById('outcomes').textContent !== '', null, 120);
  const shown = await outcomesShown(page);
  assert.match(shown, /^GAME OVER \d\d:\d\d:\d\d\d frame \d+$/);
  const endFrame = Number(/frame (\d+)/.exec(shown)[1]);
  assert.equal(await page.evaluate(() => Module.vesk.state().state), STATES.GAMEOVER);

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.match(download.suggestedFilename(), /^mossfalcon-game-over-\d\d-\d\d-\d\d\d\.txt$/);
  const file = path.join(WORK, 'game-over-run.txt');
  await download.saveAs(file);
  const run = fs.readFileSync(file, 'utf8');
  assert.match(run, /^seed \d+\n/, 'the recording starts with its seed');
  assert.match(run, /^\d+ key=32$/m, 'the Space press recorded');
  assert.equal(verify(file), shown + '\n', 'the verifier sees the game the page showed');

  await page.click('#copy-link');
  await waitFor(page, () => /^Copied a link/.test(document.getElementById('status').textContent), null, 10);
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.ok(link.startsWith(session.baseUrl + '#run='), link);
  t.diagnostic(`a game over: run file ${Buffer.byteLength(run)} bytes, link ${link.length} characters`);

  // The link alone, in a fresh page, plays the same game to the same end.
  const linked = await openGame(link);
  await waitForOutcomes(linked.page, shown, 120);
  await waitFor(linked.page, (frame) => Module.vesk.state().frame > frame + 30, endFrame, 10);
  assert.equal(await linked.page.evaluate(() => Module.vesk.watched()), run, 'the link carries the file exactly');
  assert.equal(await linked.page.evaluate(() => Module.vesk.state().state), STATES.GAMEOVER,
               'rests on the end screen');
  assert.deepEqual(linked.problems, []);
  await linked.page.close();

  // A run file dropped on the page is watched instead of playing.
  const loaded = page.waitForEvent('load');
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'dropped.txt', {type: 'text/plain'}));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
  }, run);
  await loaded;
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  assert.equal(await page.evaluate(() => Module.vesk.watched()), run);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the clear replay opened from a file plays to GAME CLEAR; the best time stays after a reload', async () => {
  const expected = verify(path.join(REPO, CLEAR_REPLAY));
  assert.match(expected, /^GAME CLEAR \d\d:\d\d:\d\d\d frame \d+\n$/);
  const {page, problems} = await openGame('');
  // The clear replay watched before counted too.
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  assert.equal(await page.textContent('#best'), 'No clear yet.');
  assert.equal(await page.isHidden('#watch-best'), true);

  const loaded = page.waitForEvent('load');
  await page.setInputFiles('#watch-file', path.join(REPO, CLEAR_REPLAY));
  await loaded;
  await waitForOutcomes(page, expected.trim(), 300);
  const time = /\d\d:\d\d:\d\d\d/.exec(expected)[0];
  await waitFor(page, (text) => document.getElementById('best').textContent.startsWith(text), time, 5);
  await page.screenshot({path: path.join(WORK, 'web-page.png')});

  await page.reload();
  assert.ok((await page.textContent('#best')).startsWith(time), 'the best time after a reload');
  const watching = page.waitForEvent('load');
  await page.click('#watch-best');
  await watching;
  await waitFor(page, () => Module.vesk.watched() !== null, null, 120);
  const best = path.join(WORK, 'best-run.txt');
  fs.writeFileSync(best, await page.evaluate(() => Module.vesk.watched()));
  assert.equal(verify(best), expected, 'the kept run clears the stage in the same time');
  assert.deepEqual(problems, []);
  await page.close();
});
