// The browser version in headless Chromium, driven with real key presses:
// everything but its checks of real time (browser_pacing_test.js), so that
// this file may run beside other work. Environment: as browser_page.js,
// and NATIVE_BINARY (the native game, run under the same X display for the
// replay comparison).
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn} = require('child_process');
const fs = require('fs');
const path = require('path');
const {
  session, startServer, launchBrowser, stop, openGame, waitFor, outcomesShown, verify, verifyJson, pageOutcomes,
  storedBest, framesOf, CLEAR_REPLAY, STATES, WORK, REPO,
} = require('./browser_page.js');

const NATIVE_BINARY = process.env.NATIVE_BINARY;

before(startServer);
after(stop);

// A browser of the test's own, closed when the test ends, passed or not.
async function ownBrowser(t) {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  return browser;
}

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

// One test watches a whole clear at the game's own pace and one plays a game
// over; neither checks time (each game counts its frames), so they run at
// once, each in a browser of its own, whose storage, permissions and
// downloads no other test sees.
describe('the browser version', {concurrency: true}, () => {
  it('the clear replay opened from a file plays through its link as natively, frame for frame, to the same outcome, and sets no best time', async (t) => {
    assert.ok(process.env.DISPLAY, 'the native run needs an X display (scripts/test.sh gives one)');
    const expected = verify(path.join(REPO, CLEAR_REPLAY));
    assert.match(expected, /^GAME CLEAR \d\d:\d\d:\d\d\d frame \d+\n$/);
    // Both run at once: each paces itself, and neither's frames depend on time.
    const browser = await ownBrowser(t);
    const nativeDirectory = fs.mkdtempSync(path.join(WORK, 'native-'));
    const native = startNativeReplay(nativeDirectory);

    const {page, problems, output} = await openGame('', browser);
    await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
    assert.equal(await storedBest(page), null, 'a fresh browser keeps no best time');
    assert.equal(await page.textContent('#best'), 'No clear yet.');
    assert.equal(await page.isHidden('#watch-best'), true);
    const loaded = page.waitForEvent('load');
    await page.setInputFiles('#watch-file', path.join(REPO, CLEAR_REPLAY));
    await loaded;
    const {hash} = new URL(page.url());
    assert.ok(hash.startsWith('#run='), `watched through its link: ${page.url()}`);
    // The same link, with the page keeping the whole trace for the comparison.
    await page.goto(`${session.baseUrl}?trace${hash}`);
    await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
    assert.equal(await outcomesShown(page, 420), expected.trim());
    assert.deepEqual(await pageOutcomes(page), verifyJson(path.join(REPO, CLEAR_REPLAY)),
                     'the outcome as the game wrote it, as the verifier has it');
    await page.screenshot({path: path.join(WORK, 'web-page.png')});
    await waitFor(page, () => Module.vesk.ended(), null, 60);
    const browserFrames = framesOf(await page.evaluate(() => Module.vesk.trace()));
    assert.ok(output.includes('dVesk system quit.'), 'the run ends with Escape, as natively');
    // The page weighs each outcome for the best as it shows it; a watched
    // clear is not this player's.
    assert.equal(await page.textContent('#best'), 'No clear yet.');
    assert.equal(await page.isHidden('#watch-best'), true);
    assert.equal(await storedBest(page), null);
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

  it('a game over played by keys: its download passes the verifier, its link and the file play it again', async (t) => {
    const browser = await ownBrowser(t);
    await browser.grantPermissions(['clipboard-read', 'clipboard-write'],
                                   {origin: new URL(session.baseUrl).origin});
    const {page, problems} = await openGame('', browser);
    await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
    assert.equal(await page.isDisabled('#download'), true, 'nothing to download before a game has ended');
    assert.equal(await page.textContent('h1'), 'MOSS FALCON <ASCII>');

    // A ship that does nothing is hit by the first bullet that reaches it.
    // Space is held until the game has left the title: under load a short
    // press can fall between two of the page's frames.
    await page.keyboard.down('Space');
    await waitFor(page, (title) => Module.vesk.lastTrace().state !== title, STATES.TITLE, 60);
    await page.keyboard.up('Space');
    const shown = await outcomesShown(page, 120);
    assert.match(shown, /^GAME OVER \d\d:\d\d:\d\d\d frame \d+$/);
    const endFrame = Number(/frame (\d+)/.exec(shown)[1]);
    assert.equal(await page.evaluate(() => Module.vesk.lastTrace().state), STATES.GAMEOVER);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.match(download.suggestedFilename(), /^mossfalcon-game-over-\d\d-\d\d-\d\d\d\.txt$/);
    const file = path.join(WORK, 'game-over-run.txt');
    await download.saveAs(file);
    const run = fs.readFileSync(file, 'utf8');
    assert.match(run, /^seed \d+\n/, 'the recording starts with its seed');
    assert.match(run, /^\d+ key=32$/m, 'the Space press recorded');
    assert.equal(verify(file), shown + '\n', 'the verifier sees the game the page showed');
    assert.deepEqual(verifyJson(file), await pageOutcomes(page));

    await page.click('#copy-link');
    await waitFor(page, () => /^Copied a link/.test(document.getElementById('status').textContent), null, 10);
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(link.startsWith(session.baseUrl + '#run='), link);
    t.diagnostic(`a game over: run file ${Buffer.byteLength(run)} bytes, link ${link.length} characters`);

    // The link alone, in a fresh page, plays the same game to the same end.
    const linked = await openGame(link, browser);
    assert.equal(await outcomesShown(linked.page, 120), shown);
    await waitFor(linked.page, (frame) => Module.vesk.lastTrace().frame > frame + 30, endFrame, 10);
    assert.equal(await linked.page.evaluate(() => Module.vesk.watched()), run,
                 'the link carries the file exactly');
    assert.equal(await linked.page.evaluate(() => Module.vesk.lastTrace().state), STATES.GAMEOVER,
                 'rests on the end screen');
    assert.deepEqual(linked.problems, []);
    await linked.page.close();

    // A run file dropped on the page is watched instead of playing.
    const loaded = page.waitForEvent('load');
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'dropped.txt', {type: 'text/plain'}));
      document.body.dispatchEvent(
          new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
    }, run);
    await loaded;
    await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
    assert.equal(await page.evaluate(() => Module.vesk.watched()), run);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
