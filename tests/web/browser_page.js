// What both browser test files share: the site served on loopback by a real
// board (mossfalcon-board on a SQLite file of its own, the game under
// /play/), headless Chromium, and the ways a test opens, drives and reads
// the page. Environment: WEB_SITE (the built site), WEB_WORK (scratch), REPO
// (the sources), NODE_PATH (where playwright-core is), VERIFY_BINARY (the
// native mossfalcon-verify, the judge of the page's runs), BOARD_BINARY
// (mossfalcon-board).
'use strict';
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');
const {decodePng} = require('./png.js');

const SITE = process.env.WEB_SITE;
const WORK = process.env.WEB_WORK;
const REPO = process.env.REPO;
const VERIFY_BINARY = process.env.VERIFY_BINARY;
const BOARD_BINARY = process.env.BOARD_BINARY;
const CLEAR_REPLAY = 'replays/clear-seed-7.txt';
// The game's states as its trace numbers them.
const STATES = {TITLE: 0, PLAY: 1, GAMEOVER: 5, CLEAR: 7};
const BEST_KEY = 'mossfalcon.best';

// The board of the test file (boardUrl, its pages; baseUrl, the game page
// it serves) and the browser start() launched for all of its tests
// (startServer() launches none).
const session = {server: null, database: null, boardUrl: null, baseUrl: null, browser: null};

async function startServer() {
  assert.ok(BOARD_BINARY, 'BOARD_BINARY names mossfalcon-board');
  session.database = path.join(WORK, `board-${process.pid}.sqlite`);
  for (const suffix of ['', '-wal', '-shm']) fs.rmSync(session.database + suffix, {force: true});
  // No rate limit: the tests submit faster than players do.
  session.server = spawn(BOARD_BINARY, ['serve', '--listen', '127.0.0.1:0', '--database', session.database,
                                        '--site', SITE, '--rate', '0'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
  session.boardUrl = await new Promise((resolve, reject) => {
    session.server.stdout.on('data', (chunk) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
      if (match) resolve(match[1]);
    });
    session.server.on('exit', (code) => reject(new Error(`the board exited with ${code}`)));
  });
  session.baseUrl = session.boardUrl + 'play/';
}

// A headless Chromium on a fresh profile of its own: no storage, permission
// or download of another browser is seen in it. `options` are the
// context's (a phone's viewport and touch, say).
async function launchBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(WORK, 'chromium-profile-'));
  return chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: {width: 1000, height: 600},
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--autoplay-policy=user-gesture-required'],
    ...options,
  });
}

// POST /api/runs on the test's board: {status, body}.
async function submitToBoard(name, run) {
  const response = await fetch(session.boardUrl + 'api/runs', {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({name, run}),
  });
  return {status: response.status, body: await response.json()};
}

// The committed clear with an idle key ('a', which the game reads not) held
// at `frame`: a distinct run, with the same time, for another name.
function distinctClear(frame) {
  const clear = fs.readFileSync(path.join(REPO, CLEAR_REPLAY), 'utf8');
  return clear.replace(/^31\n/m, `31\n${frame} key=97\n${frame + 1}\n`);
}

async function start() {
  await startServer();
  session.browser = await launchBrowser();
}

async function stop() {
  if (session.browser) await session.browser.close();
  if (session.server) session.server.kill();
  for (const suffix of ['', '-wal', '-shm']) fs.rmSync(session.database + suffix, {force: true});
}

// A page of the game (a query, or a whole address) whose console errors and
// uncaught exceptions are kept; in start()'s browser unless given another.
async function openGame(address, browser = session.browser) {
  const page = await browser.newPage();
  const problems = [];
  const output = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    if (message.type() === 'log') output.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  // The page's policy refuses anything but its own files: a refusal is a
  // fault of the page, whichever way the browser reports it.
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  await page.goto(address.startsWith('http') ? address : session.baseUrl + address);
  const policy = (await page.evaluate(() => fetch(location.href).then((r) => r.headers.get('Content-Security-Policy'))));
  assert.match(policy || '', /script-src 'self' 'wasm-unsafe-eval';/, `the page's policy: ${policy}`);
  return {page, problems, output};
}

async function waitFor(page, predicate, argument, seconds) {
  await page.waitForFunction(predicate, argument, {timeout: seconds * 1000, polling: 50});
}

// What the page shows under "This run" once the game has written its first
// outcome, or when the game ends without one. Waiting for any outcome rather
// than for the text expected lets a wrong text fail at once, showing both.
async function outcomesShown(page, seconds) {
  await waitFor(page, () => Module.vesk.outcomes().length > 0 || Module.vesk.ended(), null, seconds);
  // The page looks for new outcomes four times a second; should it never
  // show them, the empty text fails the comparison that follows.
  await waitFor(page, () => document.getElementById('outcomes').textContent !== '' || Module.vesk.ended(),
                null, 5).catch(() => {});
  return page.textContent('#outcomes');
}

// What mossfalcon-verify prints for a run file: one line per game, or with
// --json one object per game.
function verify(file) {
  assert.ok(VERIFY_BINARY, 'VERIFY_BINARY names the native verifier');
  return execFileSync(VERIFY_BINARY, [file], {encoding: 'utf8'});
}

function verifyJson(file) {
  assert.ok(VERIFY_BINARY, 'VERIFY_BINARY names the native verifier');
  return execFileSync(VERIFY_BINARY, ['--json', file], {encoding: 'utf8'})
      .trim().split('\n').map((line) => JSON.parse(line));
}

// The outcomes the page took from the game, as the verifier's JSON has them
// (without the page's own line and practice mark).
async function pageOutcomes(page) {
  return (await page.evaluate(() => Module.vesk.outcomes())).map(({line, practice, ...outcome}) => outcome);
}

// The best time the page keeps, or null.
async function storedBest(page) {
  return page.evaluate((key) => localStorage.getItem(key), BEST_KEY);
}

// A key held long enough for a frame's input sample to see it, as a player's is.
async function pressKey(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(120);
  await page.keyboard.up(key);
}

// A key held until `done(argument)` holds in the page: the game reads the
// keys once a drawn frame, and under load a short press can fall between two.
async function holdKeyUntil(page, key, done, argument, seconds) {
  await page.keyboard.down(key);
  try {
    await waitFor(page, done, argument, seconds);
  } finally {
    await page.keyboard.up(key);
  }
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

module.exports = {
  session, startServer, launchBrowser, submitToBoard, distinctClear, start, stop, openGame, waitFor, outcomesShown, verify, verifyJson,
  pageOutcomes, storedBest, pressKey, holdKeyUntil, canvasShot, whitePixels, cellWhite, framesOf, musicFrame, CLEAR_REPLAY,
  STATES, WORK, REPO,
};
