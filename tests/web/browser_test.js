// The browser version in headless Chromium, driven with real key presses.
// Environment: WEB_SITE (the built site), WEB_WORK (scratch), REPO (the
// sources), NATIVE_BINARY (the native game, run under the same X display
// for the replay comparison), VERIFY_BINARY (the native mossfalcon-verify,
// the judge of the page's runs), NODE_PATH (where playwright-core is).
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');
const {decodePng} = require('./png.js');

const SITE = process.env.WEB_SITE;
const WORK = process.env.WEB_WORK;
const REPO = process.env.REPO;
const NATIVE_BINARY = process.env.NATIVE_BINARY;
const VERIFY_BINARY = process.env.VERIFY_BINARY;
const CLEAR_REPLAY = 'replays/clear-seed-7.txt';
const PLAY = 1, GAMEOVER = 5, CLEAR = 7;

let server, baseUrl, browser;

before(async () => {
  server = spawn(process.execPath, [path.join(REPO, 'web/serve.js'), SITE, '0'],
                 {stdio: ['ignore', 'pipe', 'inherit']});
  baseUrl = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      const match = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
      if (match) resolve(match[1]);
    });
    server.on('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
  const profile = fs.mkdtempSync(path.join(WORK, 'chromium-profile-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: {width: 1000, height: 600},
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--autoplay-policy=user-gesture-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A page of the game (a query, or a whole address) whose console errors and
// uncaught exceptions are kept.
async function openGame(address) {
  const page = await browser.newPage();
  const problems = [];
  const output = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    if (message.type() === 'log') output.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  await page.goto(address.startsWith('http') ? address : baseUrl + address);
  return {page, problems, output};
}

async function waitFor(page, predicate, argument, seconds) {
  await page.waitForFunction(predicate, argument, {timeout: seconds * 1000, polling: 50});
}

// A key held long enough for a frame's input sample to see it, as a player's is.
async function pressKey(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(120);
  await page.keyboard.up(key);
}

async function canvasShot(page) {
  return decodePng(await page.locator('#canvas').screenshot());
}

// Pixels of glyph white (the board's grid and background are grey or black).
function whitePixels(image, left, top, right, bottom) {
  let count = 0;
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const [r, g, b] = image.at(x, y);
      if (r > 200 && g > 200 && b > 200) count++;
    }
  }
  return count;
}

// The 26-pixel cell of a grid column and a lane centre.
function cellWhite(image, column, laneY) {
  return whitePixels(image, 26 * column + 1, laneY - 12, 26 * column + 25, laneY + 12);
}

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
  await waitFor(page, (state) => Module.vesk.lastTrace().state === state, PLAY, 30);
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

// The trace lines without the clock, which no two runs share.
function framesOf(text) {
  return text.trim().split('\n').map((line) => {
    const frame = JSON.parse(line);
    delete frame.ticks;
    return frame;
  });
}

// The first frame whose music list holds the call, or -1.
function musicFrame(frames, call) {
  const found = frames.find((frame) => frame.music.includes(call));
  return found ? found.frame : -1;
}

test('the clear replay runs as natively, frame for frame, with fading music', async () => {
  assert.ok(process.env.DISPLAY, 'the native run needs an X display (scripts/test.sh gives one)');
  // Both run at once: each paces itself, and neither's frames depend on time.
  const nativeDirectory = fs.mkdtempSync(path.join(WORK, 'native-'));
  const native = startNativeReplay(nativeDirectory);

  const {page, problems, output} = await openGame(`?input=${CLEAR_REPLAY}&trace`);
  await waitFor(page, () => Module.vesk.frames() > 0, null, 120);
  // The music's gain, sampled by the page ten times a second with the frame.
  await page.evaluate(() => {
    window.musicSamples = [];
    const timer = setInterval(() => {
      if (Module.vesk.ended()) return clearInterval(timer);
      const audio = SDL.music.audio;
      window.musicSamples.push({
        frame: Module.vesk.frames(),
        playing: !!audio,
        gain: audio && audio.webAudioGainNode ? audio.webAudioGainNode.gain.value : null,
      });
    }, 100);
  });
  await waitFor(page, () => Module.vesk.ended(), null, 420);
  const browserFrames = framesOf(await page.evaluate(() => Module.vesk.trace()));
  const samples = await page.evaluate(() => window.musicSamples);
  assert.ok(output.includes('dVesk system quit.'), 'the run ends with Escape, as natively');
  assert.deepEqual(problems, []);
  await page.close();

  const {code, output: nativeOutput} = await native;
  assert.equal(code, 0);
  assert.equal(nativeOutput, 'dVesk system quit.\n');
  const nativeFrames = framesOf(fs.readFileSync(path.join(nativeDirectory, 'trace.jsonl'), 'utf8'));

  // The same end: the clear screen, then Escape in the same frame.
  assert.equal(browserFrames.at(-1).state, CLEAR);
  assert.equal(nativeFrames.at(-1).state, CLEAR);
  assert.equal(browserFrames.length, nativeFrames.length, 'frames before Escape');
  // And the same way there, every object in every frame.
  for (let i = 0; i < nativeFrames.length; i++) {
    assert.deepEqual(browserFrames[i], nativeFrames[i], `frame ${i}`);
  }

  // The stage's first music stops with a 5 s fade, and the next one starts
  // some seconds after that. Frames last 16 ms or more, so the first 150
  // frames of the fade fall within its 5 s and the fade is over by 320
  // frames: heard fading, not cut at once, then halted, as SDL_mixer does;
  // and the next music starts at full volume.
  const stop = musicFrame(nativeFrames, 'stop fadeOut 5000');
  const next = musicFrame(nativeFrames, 'play resource/sound/bgm2.ogg loops 0 fadeIn 0');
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
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: new URL(baseUrl).origin});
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
  assert.equal(await page.evaluate(() => Module.vesk.state().state), GAMEOVER);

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
  assert.ok(link.startsWith(baseUrl + '#run='), link);
  t.diagnostic(`a game over: run file ${Buffer.byteLength(run)} bytes, link ${link.length} characters`);

  // The link alone, in a fresh page, plays the same game to the same end.
  const linked = await openGame(link);
  await waitForOutcomes(linked.page, shown, 120);
  await waitFor(linked.page, (frame) => Module.vesk.state().frame > frame + 30, endFrame, 10);
  assert.equal(await linked.page.evaluate(() => Module.vesk.watched()), run, 'the link carries the file exactly');
  assert.equal(await linked.page.evaluate(() => Module.vesk.state().state), GAMEOVER, 'rests on the end screen');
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
