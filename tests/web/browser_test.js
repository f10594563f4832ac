// The browser version in headless Chromium, driven with real key presses:
// everything but its checks of real time (browser_pacing_test.js), so that
// this file may run beside other work. Environment: as browser_page.js. A
// watched run is held to tests/golden/clear-seed-7.jsonl, the native game's
// trace of the committed clear (without its clock).
'use strict';
const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {
  session, startServer, launchBrowser, submitToBoard, distinctClear, stop, openGame, waitFor, outcomesShown,
  verify, verifyJson, pageOutcomes, storedBest, holdKeyUntil, framesOf, CLEAR_REPLAY, STATES, WORK, REPO,
} = require('./browser_page.js');

// The committed clear's end, from its header.
const CLEAR_TIME = '00:53:516';
const CLEAR_FRAME = 3271;
// 23 characters, within the board's 24.
const HOSTILE_NAME = '<img src=x onerror=f()>';

before(startServer);
after(stop);

// A browser of the test's own, closed when the test ends, passed or not.
async function ownBrowser(t, options) {
  const browser = await launchBrowser(options);
  t.after(() => browser.close());
  return browser;
}

// The music's gain, sampled by the page ten times a second with the frame
// the viewer shows and the time, into window.musicSamples.
async function sampleMusic(page) {
  await page.evaluate(() => {
    window.musicSamples = [];
    setInterval(() => {
      const audio = SDL.music.audio;
      const shown = Module.vesk.viewer();
      window.musicSamples.push({
        frame: shown ? shown.frame : -1,
        time: performance.now(),
        playing: !!audio,
        gain: audio && audio.webAudioGainNode ? audio.webAudioGainNode.gain.value : null,
      });
    }, 100);
  });
}

// The music stops with a fade of `ms` in frame `stop`, timed by the clock
// rather than by frames: heard fading from the sample that first shows that
// frame (up to 100 ms after it began), not cut at once, then halted, as
// SDL_mixer does.
function assertFadeHeard(samples, stop, ms) {
  const begun = samples.find((s) => s.frame >= stop);
  assert.ok(begun, `a sample from frame ${stop}`);
  const fading = samples.filter((s) => s.time > begun.time + 50 && s.time < begun.time + 0.75 * ms);
  assert.ok(fading.length > 5, 'samples during the fade');
  assert.ok(fading.every((s) => s.playing && s.gain !== null), 'the music plays on while it fades');
  const gains = fading.map((s) => s.gain);
  assert.ok(gains.some((g) => g > 0.05 && g < 0.95), `a partial gain: ${gains.join(' ')}`);
  for (let i = 1; i < gains.length; i++) assert.ok(gains[i] <= gains[i - 1], 'never louder');
  const after = samples.filter((s) => s.time > begun.time + ms + 500);
  assert.ok(after.length > 0 && after.every((s) => !s.playing), 'halted once faded out');
}

// The committed clear as the native game traces it, frame by frame.
const GOLDEN = framesOf(fs.readFileSync(path.join(REPO, 'tests/golden/clear-seed-7.jsonl'), 'utf8'));

// The page's trace, kept whole with ?trace.
async function pageTrace(page) {
  return framesOf(await page.evaluate(() => Module.vesk.trace()));
}

// The first frame from `from` on whose music list holds the call, or -1.
function musicFrameFrom(frames, from, call) {
  const found = frames.slice(from).find((frame) => frame.music.includes(call));
  return found ? found.frame : -1;
}

async function viewerShows(page, frame) {
  await waitFor(page, (f) => Module.vesk.viewer().frame === f, frame, 20);
}

// One test sends the clear to the board and watches it there at the game's
// own pace, one plays a game over, one loses a game on a phone by touch, one
// plays with a gamepad; none checks time (each game counts its frames), so
// they run at once, each in a browser of its own, whose storage,
// permissions and downloads no other test sees.
describe('the browser version', {concurrency: true}, () => {
  it('the clear sent to the board appears on its page at once; Watch plays it as natively, frame for frame, to the same outcome and rests there; its viewer pauses, steps, seeks and hands over a practice run that is no best; nothing is offered to the board', async (t) => {
    assert.ok(process.env.DISPLAY, 'the native run needs an X display (scripts/test.sh gives one)');
    const clearFile = path.join(REPO, CLEAR_REPLAY);
    const expected = verify(clearFile);
    assert.equal(expected, `GAME CLEAR ${CLEAR_TIME} frame ${CLEAR_FRAME}\n`);
    const browser = await ownBrowser(t);

    // The board page, open before anything is on the board, shows the run
    // sent to the board without being loaded again; a hostile name is text.
    const board = await browser.newPage();
    const boardProblems = [];
    board.on('console', (message) => {
      if (message.type() === 'error') boardProblems.push(message.text());
    });
    await board.goto(session.boardUrl);
    assert.match(await board.textContent('#live'), /No times yet/);
    await board.evaluate(() => {
      window.sameDocument = true;
      window.f = () => { window.ran = true; };
    });
    const sent = await submitToBoard('Falcon', fs.readFileSync(clearFile, 'utf8'));
    assert.equal(sent.status, 201, JSON.stringify(sent.body));
    assert.deepEqual([sent.body.time, sent.body.frames, sent.body.rank], [CLEAR_TIME, CLEAR_FRAME, 1]);
    const hostile = await submitToBoard(HOSTILE_NAME, distinctClear(40));
    assert.equal(hostile.status, 201, JSON.stringify(hostile.body));
    await waitFor(board, (count) => document.querySelectorAll('#live tbody tr').length === count, 2, 15);
    const rows = await board.$$eval('#live tbody tr', (trs) => trs.map(
        (tr) => Array.from(tr.cells).slice(0, 3).map((cell) => cell.textContent)));
    assert.deepEqual(rows, [['1', 'Falcon', CLEAR_TIME], ['2', HOSTILE_NAME, CLEAR_TIME]]);
    assert.equal(await board.evaluate(() => window.sameDocument), true, 'shown without a reload');
    assert.equal(await board.evaluate(() => document.querySelectorAll('#live img').length), 0);
    assert.equal(await board.evaluate(() => window.ran), undefined, 'the name ran nothing');
    await board.screenshot({path: path.join(WORK, 'board-desktop.png')});
    // At a phone's width, with nothing to scroll sideways.
    await board.setViewportSize({width: 390, height: 844});
    const width = await board.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 390, `no sideways scroll: ${width} px`);
    await board.screenshot({path: path.join(WORK, 'board-phone.png')});

    // Download gives the run file, byte for byte.
    const falcon = board.locator('#live tbody tr', {hasText: 'Falcon'});
    const [download] = await Promise.all([board.waitForEvent('download'),
                                          falcon.getByRole('link', {name: 'Download'}).click()]);
    const downloaded = path.join(WORK, 'board-download.txt');
    await download.saveAs(downloaded);
    assert.ok(fs.readFileSync(downloaded).equals(fs.readFileSync(clearFile)), 'the same bytes');
    const watch = await falcon.getByRole('link', {name: 'Watch'}).getAttribute('href');
    assert.deepEqual(boardProblems, []);
    await board.close();

    // A run file opened on the game page is watched through its link.
    const opened = await openGame('', browser);
    await waitFor(opened.page, () => Module.vesk.frames() > 0, null, 120);
    assert.equal(await storedBest(opened.page), null, 'a fresh browser keeps no best time');
    assert.equal(await opened.page.textContent('#best'), 'No clear yet.');
    assert.equal(await opened.page.isHidden('#watch-best'), true);
    const loaded = opened.page.waitForEvent('load');
    await opened.page.setInputFiles('#watch-file', clearFile);
    await loaded;
    assert.ok(new URL(opened.page.url()).hash.startsWith('#run='), `watched through its link: ${opened.page.url()}`);
    await waitFor(opened.page, () => Module.vesk.watched() !== null, null, 120);
    assert.equal(await opened.page.evaluate(() => Module.vesk.watched()), fs.readFileSync(clearFile, 'utf8'));
    assert.deepEqual(opened.problems, []);
    await opened.page.close();

    // Watch, with the page keeping the whole trace: its start at 1x, frame
    // for frame as natively.
    const lastFrame = GOLDEN.at(-1).frame;
    assert.equal(lastFrame, CLEAR_FRAME + 59, 'the golden trace ends the frame before Escape');
    const {page, problems} = await openGame(new URL(watch, session.boardUrl).href + '&trace', browser);
    await waitFor(page, () => Module.vesk.viewer() !== null, null, 120);
    const {last, paused, speed} = await page.evaluate(() => Module.vesk.viewer());
    assert.deepEqual({last, paused, speed}, {last: lastFrame, paused: false, speed: 4}, 'playing at 1x');
    await sampleMusic(page);
    await waitFor(page, () => Module.vesk.viewer().frame >= 120, null, 30);
    assert.deepEqual((await pageTrace(page)).slice(0, 120), GOLDEN.slice(0, 120));

    // The scrubber to shortly before the boss dies; from there the run plays
    // at 1x to its clear, every frame as natively, and rests on its last frame.
    // The seek starts the boss's music again, which the browser decodes
    // first (a second and a half on a busy machine): 150 frames, 2.4 s at
    // full pace, leave it playing before its fade begins.
    const bossDies = GOLDEN.findLast((frame) => frame.state === STATES.PLAY).frame;
    const sought = bossDies - 150;
    await page.locator('#scrubber').fill(String(sought));
    assert.equal(await outcomesShown(page, 30), expected.trim());
    assert.deepEqual(await pageOutcomes(page), verifyJson(clearFile),
                     'the outcome as the game wrote it, as the verifier has it');
    await viewerShows(page, lastFrame);
    let trace = await pageTrace(page);
    const landed = trace.findLastIndex((frame) => frame.frame === sought);
    assert.ok(landed > 0, `a trace line for frame ${sought}`);
    assert.deepEqual(trace.slice(landed), GOLDEN.slice(sought), 'from the frame sought to the last');
    await page.screenshot({path: path.join(WORK, 'web-page.png')});
    // Its music fades out over 2 s after the boss, on the clock, while the
    // viewer rests.
    await waitFor(page, (stop) => {
      const begun = window.musicSamples.find((s) => s.frame >= stop);
      return begun && window.musicSamples.at(-1).time > begun.time + 2700;
    }, bossDies + 1, 30);
    const fade = musicFrameFrom(GOLDEN, sought, 'stop fadeOut 2000');
    assert.equal(fade, bossDies + 1);
    assertFadeHeard(await page.evaluate(() => window.musicSamples), fade, 2000);
    assert.equal(await page.evaluate(() => Module.vesk.ended()), false, 'the run\'s Escape ends nothing');
    assert.equal((await page.evaluate(() => Module.vesk.viewer())).frame, lastFrame, 'rests on the last frame');
    assert.match(await page.textContent('#status'), /at its last frame/);
    // The page weighs each outcome for the best as it shows it; a watched
    // clear is not this player's: it sets no best and is not offered to the
    // board the page knows it is on.
    assert.equal(await page.textContent('#best'), 'No clear yet.');
    assert.equal(await page.isHidden('#watch-best'), true);
    assert.equal(await storedBest(page), null);
    assert.equal(await page.isVisible('#board'), true, 'the page knows its board');
    assert.equal(await page.isHidden('#board-form'), true, 'a watched clear is not offered');

    // Paused by its button, the scrubber shows the frame it is put on, and
    // each step button moves the frame and the trace by exactly one.
    const button = (name) => page.getByRole('toolbar', {name: 'Viewer controls'}).getByRole('button', {name, exact: true});
    const lastLine = () => page.evaluate(() => Module.vesk.lastTrace());
    const lines = () => page.evaluate(() => Module.vesk.trace().trim().split('\n').length);
    await button('Pause').click();
    await waitFor(page, () => Module.vesk.viewer().paused, null, 10);
    await page.locator('#scrubber').fill('2000');
    await viewerShows(page, 2000);
    assert.deepEqual(framesOf(JSON.stringify(await lastLine())), [GOLDEN[2000]]);
    for (const [name, frame] of [['Frame +1', 2001], ['Frame -1', 2000], ['Frame -1', 1999]]) {
      const before = await lines();
      await button(name).click();
      await viewerShows(page, frame);
      await page.waitForTimeout(100);
      assert.equal(await lines(), before + 1, `${name}: one trace line`);
      assert.deepEqual(framesOf(JSON.stringify(await lastLine())), [GOLDEN[frame]], name);
    }
    assert.equal(await page.inputValue('#scrubber'), '1999', 'the scrubber follows the frame shown');

    // The viewer's keys, on the canvas of a page taller than its window,
    // move the run and never the page.
    await page.setViewportSize({width: 1000, height: 360});
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + 100), 'a page to scroll');
    await page.focus('#canvas');
    for (const [key, moved] of [['End', (f) => f > 1999], ['Home', (f) => f === 0],
                                ['PageDown', (f) => f > 0], ['ArrowRight', (f) => f > 60]]) {
      const from = (await page.evaluate(() => Module.vesk.viewer())).frame;
      // Focused, the canvas was scrolled into view: the page may go either way.
      const [scrolled, room] = await page.evaluate(
          () => [scrollY, document.documentElement.scrollHeight - innerHeight - scrollY]);
      assert.ok(scrolled > 0 && room > 0, `room to scroll: ${scrolled} px up, ${room} px down`);
      await holdKeyUntil(page, key, (f) => Module.vesk.viewer().frame !== f, from, 10);
      const to = (await page.evaluate(() => Module.vesk.viewer())).frame;
      assert.ok(moved(to), `${key}: from frame ${from} to ${to}`);
      assert.equal(await page.evaluate(() => scrollY), scrolled, `${key} leaves the page where it was`);
    }
    // Played again, the music the run last started plays at full volume,
    // though the one before it faded out.
    const resumed = await page.evaluate(() => performance.now());
    await button('Pause').click();
    await waitFor(page, (t) => window.musicSamples.some((s) => s.time > t && s.gain !== null), resumed, 10);
    const heard = (await page.evaluate(() => window.musicSamples)).filter((s) => s.time > resumed && s.gain !== null);
    assert.ok(heard[0].playing && heard[0].gain === 1, `at full volume: ${JSON.stringify(heard[0])}`);

    // Taken over just before the boss dies: the player's practice, recorded
    // from there. With nothing pressed it clears as the run does (which
    // presses nothing after frame 3155), and that clear is no best, nor
    // offered to the board.
    await button('Pause').click();
    await waitFor(page, () => Module.vesk.viewer().paused, null, 10);
    const takeover = bossDies - 5;
    await page.locator('#scrubber').fill(String(takeover));
    await viewerShows(page, takeover);
    await button('Take over').click();
    await waitFor(page, () => Module.vesk.outcomes().length >= 2, null, 30);
    // The page shows new outcomes four times a second.
    await waitFor(page, () => document.getElementById('outcomes').textContent.includes('\n'), null, 5)
        .catch(() => {});
    assert.equal(await page.textContent('#outcomes'), `${expected.trim()}\nPractice: ${expected.trim()}`);
    assert.equal(await page.isHidden('#viewer'), true, 'no viewer once the player plays');
    const [practice] = await Promise.all([page.waitForEvent('download'),
                                          page.getByRole('button', {name: 'Download the practice run'}).click()]);
    const practiceFile = path.join(WORK, 'practice.txt');
    await practice.saveAs(practiceFile);
    assert.match(fs.readFileSync(practiceFile, 'utf8'), new RegExp(`^seed 7\npractice ${takeover}\n`));
    await page.waitForTimeout(600);
    assert.equal(await storedBest(page), null, 'a practice clear is no best');
    assert.equal(await page.textContent('#best'), 'No clear yet.');
    assert.equal(await page.isHidden('#board-form'), true, 'a practice clear is not offered');
    assert.match(await page.textContent('#status'), new RegExp(`Practice from frame ${takeover} of the run`));
    assert.deepEqual(problems, []);
    await page.close();
  });

  // A board of its own whose secret and clock are the test's, so that its
  // day's seed is known (1886245954 for 2026-12-18, see
  // tests/board/clear-daily.txt, a clear of that seed).
  it("today's challenge: the board page's Today shows the day's seed and its entries live, its tabs fit a phone, and Play today's challenge plays that seed", async (t) => {
    const database = path.join(WORK, `daily-${process.pid}.sqlite`);
    for (const suffix of ['', '-wal', '-shm']) fs.rmSync(database + suffix, {force: true});
    execFileSync(process.env.BOARD_BINARY, ['list', '--database', database]);
    execFileSync('python3', ['-c', `import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("INSERT INTO settings (key, value) VALUES ('daily_secret', 'daily-test-secret')")`, database]);
    const server = spawn(process.env.BOARD_BINARY,
                         ['serve', '--listen', '127.0.0.1:0', '--database', database, '--site', process.env.WEB_SITE,
                          '--rate', '0', '--seed-board', '7'],
                         {stdio: ['ignore', 'pipe', 'inherit'],
                          env: {...process.env, MOSSFALCON_BOARD_CLOCK: '2026-12-18T12:00:00Z'}});
    t.after(() => server.kill());
    const boardUrl = await new Promise((resolve, reject) => {
      server.stdout.on('data', (chunk) => {
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
        if (match) resolve(match[1]);
      });
      server.on('exit', (code) => reject(new Error(`the board exited with ${code}`)));
    });
    const browser = await ownBrowser(t);
    const board = await browser.newPage();
    const boardProblems = [];
    board.on('console', (message) => {
      if (message.type() === 'error') boardProblems.push(message.text());
    });
    await board.goto(boardUrl + '?category=daily');
    const about = await board.textContent('#live .about');
    // The board's clock started at noon a moment ago.
    assert.match(about, /^Today's challenge, 2026-12-18: everyone on seed 1886245954, (12 h 0|11 h 59) min left\./);
    assert.match(await board.textContent('#live'), /No times yet/);
    assert.equal(await board.textContent('nav.tabs [aria-current]'), 'Today');
    await board.evaluate(() => { window.sameDocument = true; });

    const daily = fs.readFileSync(path.join(REPO, 'tests/board/clear-daily.txt'), 'utf8');
    const sent = await fetch(boardUrl + 'api/runs', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({name: 'Cy', run: daily}),
    });
    const kept = await sent.json();
    assert.equal(sent.status, 201, JSON.stringify(kept));
    assert.deepEqual(kept.categories, [{category: 'daily', date: '2026-12-18', rank: 1}, {category: 'open', rank: 1}]);
    await waitFor(board, () => document.querySelectorAll('#live tbody tr').length === 1, null, 15);
    const row = await board.$$eval('#live tbody tr td', (cells) => cells.slice(0, 3).map((cell) => cell.textContent));
    assert.deepEqual(row, ['1', 'Cy', '00:53:233']);
    assert.equal(await board.evaluate(() => window.sameDocument), true, 'shown without a reload');

    // At a phone's width every tab is on the screen, apart from the others,
    // and large enough to tap; nothing scrolls sideways.
    await board.setViewportSize({width: 390, height: 844});
    assert.ok(await board.evaluate(() => document.documentElement.scrollWidth) <= 390);
    const tabs = await board.$$eval('nav.tabs a', (links) => links.map((link) => {
      const box = link.getBoundingClientRect();
      return {text: link.textContent, left: box.left, right: box.right, top: box.top, bottom: box.bottom};
    }));
    assert.deepEqual(tabs.map((tab) => tab.text), ['Today', 'Seed 7', 'Open', 'Assisted']);
    for (const [i, tab] of tabs.entries()) {
      assert.ok(tab.left >= 0 && tab.right <= 390, `${tab.text} on the screen: ${JSON.stringify(tab)}`);
      assert.ok(tab.bottom - tab.top >= 24, `${tab.text} tall enough to tap: ${JSON.stringify(tab)}`);
      for (const other of tabs.slice(i + 1)) {
        const apart = other.left >= tab.right || other.right <= tab.left || other.top >= tab.bottom ||
                      other.bottom <= tab.top;
        assert.ok(apart, `${tab.text} and ${other.text} apart`);
      }
    }
    await board.screenshot({path: path.join(WORK, 'board-daily-phone.png')});
    await board.click('nav.tabs >> text=Open');
    await waitFor(board, () => /the seed's luck counts here/.test(document.body.textContent), null, 15);
    assert.equal(await board.textContent('nav.tabs [aria-current]'), 'Open');
    await board.goto(boardUrl + '?category=daily');

    // Play today's challenge: the game page asks its board for the day's
    // seed, says so, and the game it records is on that seed.
    await board.setViewportSize({width: 1000, height: 600});
    await Promise.all([board.waitForNavigation(), board.click('text=Play today\'s challenge')]);
    assert.equal(new URL(board.url()).search, '?daily');
    await waitFor(board, () => typeof Module !== 'undefined' && Module.vesk && Module.vesk.frames() > 0, null, 120);
    assert.equal(await board.textContent('#daily'), "Today's challenge, 2026-12-18");
    const record = await board.evaluate(() => Module.vesk.record());
    assert.equal(record.split('\n')[0], 'seed 1886245954');
    assert.deepEqual(boardProblems, []);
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
    await holdKeyUntil(page, 'Space', (title) => Module.vesk.lastTrace().state !== title, STATES.TITLE, 60);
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
    // The page is on a board, but only a clear is offered to it.
    assert.equal(await page.isVisible('#board'), true);
    assert.equal(await page.isHidden('#board-form'), true, 'a game over is not offered');

    await page.click('#copy-link');
    await waitFor(page, () => /^Copied a link/.test(document.getElementById('status').textContent), null, 10);
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(link.startsWith(session.baseUrl + '#run='), link);
    t.diagnostic(`a game over: run file ${Buffer.byteLength(run)} bytes, link ${link.length} characters`);

    // The link alone, in a fresh page, plays the same game to the same end.
    const linked = await openGame(link, browser);
    assert.equal(await outcomesShown(linked.page, 120), shown);
    await waitFor(linked.page, () => Module.vesk.viewer() && Module.vesk.viewer().frame === Module.vesk.viewer().last,
                  null, 10);
    assert.equal(await linked.page.evaluate(() => Module.vesk.viewer().last), endFrame + 1,
                 'the link\'s run ends a frame after the game');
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

  it('on a phone, touch buttons start, steer and place the mirror; a game lost by touch verifies', async (t) => {
    const phone = await ownBrowser(t, {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true});
    const {page, problems} = await openGame('?trace', phone);
    await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
    assert.equal(await page.isVisible('#touch'), true, 'shown on a touch screen');
    const names = await page.$$eval('#touch button', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(names, ['Up', 'Down', 'Place the mirror']);
    const canvas = await page.locator('#canvas').boundingBox();
    assert.equal(Math.round(canvas.width), 390, 'the canvas fills the width');
    assert.equal(Math.round(canvas.height), Math.round(390 * 480 / 640));
    assert.equal(await page.$eval('#canvas', (c) => getComputedStyle(c).imageRendering), 'pixelated');

    const touch = await fingers(page);
    await touch.press('mirror', (title) => Module.vesk.lastTrace().state !== title, STATES.TITLE);
    assert.equal(await page.evaluate(() => Module.vesk.lastTrace().state), STATES.PLAY);
    await touch.press('down', () => Module.vesk.lastTrace().player.y === 227);
    await touch.press('mirror', () => Module.vesk.lastTrace().shots.length > 0);
    const mirror = (await page.evaluate(() => Module.vesk.lastTrace())).shots[0];
    assert.deepEqual([mirror.x, mirror.y], [39, 227], 'the mirror in front of the ship');
    // A touch the browser cancels lets go of its key.
    await touch.hold('up', 1);
    await waitFor(page, keyHeld, UP, 10);
    await touch.cancel(1);
    await waitFor(page, (key) => HEAP8[SDL.keyboardState + SDL.keyCodes[key]] === 0, UP, 10);

    const shown = await outcomesShown(page, 120);
    assert.match(shown, /^GAME OVER \d\d:\d\d:\d\d\d frame \d+$/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const file = path.join(WORK, 'touch-game-over.txt');
    await download.saveAs(file);
    assert.match(fs.readFileSync(file, 'utf8'), /^\d+ key=274$/m, 'Down recorded as the key');
    assert.equal(verify(file), shown + '\n', 'the verifier sees the game the page showed');
    assert.deepEqual(problems, []);
    await page.close();

  });

  it('the page served without a board (web/serve.js) offers none; a gamepad connected after it loaded plays, and one unplugged lets go', async (t) => {
    const server = spawn(process.execPath, [path.join(REPO, 'web/serve.js'), process.env.WEB_SITE, '0'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    t.after(() => server.kill());
    const address = await new Promise((resolve, reject) => {
      server.stdout.on('data', (chunk) => {
        const match = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
        if (match) resolve(match[1]);
      });
      server.on('exit', (code) => reject(new Error(`the server exited with ${code}`)));
    });
    const browser = await ownBrowser(t);
    // Loaded once, with its probe of the board awaited from the start.
    const asked = browser.waitForEvent('response', (response) => response.url().includes('/api/board'));
    const {page, problems} = await openGame(address + '?trace', browser);
    assert.equal((await asked).status(), 404);
    await waitFor(page, () => Module.vesk.frames() > 30, null, 120);
    assert.equal(await page.isHidden('#board'), true);

    // A pad as the Gamepad API gives one, plugged in now.
    await page.evaluate(() => {
      window.pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0],
                    buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
      window.pads = [window.pad];
      navigator.getGamepads = () => window.pads;
      const event = new Event('gamepadconnected');
      event.gamepad = window.pad;
      window.dispatchEvent(event);
    });
    const setPad = (change) => page.evaluate(change);
    await setPad(() => { window.pad.buttons[0] = {pressed: true, value: 1}; });
    await waitFor(page, (title) => Module.vesk.lastTrace().state !== title, STATES.TITLE, 30);
    await setPad(() => { window.pad.buttons[0] = {pressed: false, value: 0}; });
    await setPad(() => { window.pad.axes[1] = 1; });
    await waitFor(page, () => Module.vesk.lastTrace().player.y === 227, null, 10);
    await setPad(() => { window.pad.axes[1] = 0; });
    assert.equal(await page.isHidden('#touch'), true, 'no touch buttons while a gamepad plays');
    // Unplugged with the stick held up: the key is let go.
    await setPad(() => { window.pad.axes[1] = -1; });
    await waitFor(page, keyHeld, UP, 10);
    await setPad(() => {
      window.pads = [];
      const event = new Event('gamepaddisconnected');
      event.gamepad = window.pad;
      window.dispatchEvent(event);
    });
    await waitFor(page, (key) => HEAP8[SDL.keyboardState + SDL.keyCodes[key]] === 0, UP, 10);
    // The board's probe is the one request that fails.
    const probeFailed = 'console error: Failed to load resource: the server responded with a status of 404 (Not Found)';
    assert.deepEqual(problems.filter((problem) => problem !== probeFailed), []);
    await page.close();
  });
});

// Whether the game's input holds a key (by its DOM key code), as the page's
// SDL keeps it; run in the page.
const UP = 38;
function keyHeld(key) {
  return HEAP8[SDL.keyboardState + SDL.keyCodes[key]] !== 0;
}

// Fingers on the page's touch buttons, through Chromium's own touch input:
// a press holds its button until the page shows `done`, as a player's
// finger stays long enough for a frame to see it.
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const centre = async (key) => {
    const box = await page.locator(`#touch [data-key=${key}]`).boundingBox();
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
  };
  const touches = {};
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  const finger = {
    async hold(key, id) {
      touches[id] = {...await centre(key), id};
      await send('touchStart', Object.values(touches));
    },
    async lift(id) {
      delete touches[id];
      await send('touchEnd', Object.values(touches));
    },
    async cancel(id) {
      delete touches[id];
      await send('touchCancel', []);
    },
    async press(key, done, argument) {
      await finger.hold(key, 0);
      await waitFor(page, done, argument ?? null, 30);
      await finger.lift(0);
      await page.waitForTimeout(100);
    },
  };
  return finger;
}
