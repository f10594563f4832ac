// The page's frames in headless Chromium (run by bench/page_speed.sh):
//   node bench/page_speed.js SITE FLOOR_DIR [trace]
// Serves the built site and the floor page (bench/page_floor/) on 127.0.0.1
// and plays the committed clear on the game page, and the floor page, at
// each CPU slowdown of RATES, one fresh browser each; prints a Markdown
// table of frames a second, the page's main-thread ms a frame (Chrome's own
// counters, Performance.getMetrics, over WINDOW_SECONDS) and the time from
// the start of loading to the first frame. With "trace", prints instead the
// events of a Chromium performance trace of the game page at 1x, summed by
// name over the frames of TRACE_SECONDS. Environment: WINDOW_SECONDS
// (default 8), TRACE_SECONDS (5), TRACE_RATE (the trace's CPU slowdown, 1), NODE_PATH (where playwright-core is).
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium} = require('playwright-core');

const [SITE, FLOOR] = process.argv.slice(2, 4).map((dir) => path.resolve(dir));
const TRACING = process.argv[4] === 'trace';
// node bench/page_speed.js SITE FLOOR_DIR trace floor: the floor page's trace instead.
const TRACED = process.argv[5] === 'floor' ? 'floor/' : null;
const WINDOW_SECONDS = Number(process.env.WINDOW_SECONDS || 8);
const TRACE_SECONDS = Number(process.env.TRACE_SECONDS || 5);
const TRACE_RATE = Number(process.env.TRACE_RATE || 1);
// After the first frame, before counting: the replay's first seconds and
// the browser's compiling settle.
const WARMUP_SECONDS = 2;
// 4 is Chrome's own "mid-tier mobile" setting.
const RATES = [1, 4];
const GAME = 'index.html?trace&input=replays/clear-seed-7.txt';
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.css': 'text/css', '.txt': 'text/plain'};

// The site at /, the floor page at /floor/; nothing outside the two folders.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const [root, rest] = name.startsWith('/floor/') ? [FLOOR, name.slice(7)] : [SITE, name];
    const file = path.join(root, path.normalize(rest.endsWith('/') || !rest ? rest + 'index.html' : rest));
    if (!file.startsWith(root + path.sep)) return response.writeHead(403).end();
    fs.readFile(file, (error, body) => {
      if (error) return response.writeHead(404).end();
      response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The same Chromium, flags and window as the browser tests (tests/web/browser_page.js).
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'page-speed-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: {width: 1000, height: 600},
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--autoplay-policy=user-gesture-required'],
  });
  return {context, profile};
}

// Frames counted so far and the time of the first, in ms after the start
// of loading (performance.now()), watched from each of the browser's frames.
function watchFrames() {
  window.pageSpeed = {firstFrame: null};
  const framesNow = () => (window.floor ? window.floor.frames
                           : window.Module && Module.vesk ? Module.vesk.frames() : 0);
  const look = () => {
    if (window.pageSpeed.firstFrame === null && framesNow() > 0) {
      window.pageSpeed.firstFrame = window.floor ? window.floor.firstFrame : performance.now();
    }
    requestAnimationFrame(look);
  };
  window.pageSpeed.frames = framesNow;
  requestAnimationFrame(look);
}

async function metrics(client) {
  const {metrics: list} = await client.send('Performance.getMetrics');
  return Object.fromEntries(list.map(({name, value}) => [name, value]));
}

async function openPage(context, base, address, rate) {
  const page = await context.newPage();
  const client = await context.newCDPSession(page);
  await client.send('Performance.enable', {timeDomain: 'timeTicks'});
  await client.send('Emulation.setCPUThrottlingRate', {rate});
  await page.addInitScript(watchFrames);
  await page.goto(base + address);
  await page.waitForFunction(() => window.pageSpeed.firstFrame !== null, null, {timeout: 120000, polling: 100});
  await page.waitForTimeout(WARMUP_SECONDS * 1000);
  return {page, client};
}

// One page at one slowdown: frames a second and main-thread ms a frame.
async function measure(base, address, rate) {
  const {context, profile} = await launch();
  try {
    const {page, client} = await openPage(context, base, address, rate);
    const firstFrame = await page.evaluate(() => window.pageSpeed.firstFrame);
    const before = await metrics(client);
    const framesBefore = await page.evaluate(() => window.pageSpeed.frames());
    await page.waitForTimeout(WINDOW_SECONDS * 1000);
    const framesAfter = await page.evaluate(() => window.pageSpeed.frames());
    const after = await metrics(client);
    const frames = framesAfter - framesBefore;
    const spent = (name) => (after[name] - before[name]) * 1000 / frames;
    return {
      fps: frames / (after.Timestamp - before.Timestamp),
      busy: spent('TaskDuration'),
      script: spent('ScriptDuration') + spent('V8CompileDuration'),
      layout: spent('LayoutDuration') + spent('RecalcStyleDuration'),
      other: spent('TaskOtherDuration'),
      firstFrame,
    };
  } finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

// Self time (wall) of each event on each thread: an event's time less that
// of the events nested in it.
function selfTimes(events) {
  const threadNames = new Map();
  const byThread = new Map();
  for (const event of events) {
    const key = `${event.pid}:${event.tid}`;
    if (event.ph === 'M' && event.name === 'thread_name') threadNames.set(key, event.args.name);
    if (event.ph !== 'X' || typeof event.dur !== 'number') continue;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push({name: event.name, ts: event.ts, dur: event.dur, self: event.dur});
  }
  const sums = new Map();
  for (const [key, list] of byThread) {
    const thread = threadNames.get(key) || key;
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const stack = [];
    for (const event of list) {
      while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= event.ts) stack.pop();
      if (stack.length) stack[stack.length - 1].self -= event.dur;
      stack.push(event);
    }
    for (const event of list) {
      const sumKey = `${thread}\t${event.name}`;
      const sum = sums.get(sumKey) || {thread, name: event.name, self: 0, count: 0};
      sum.self += Math.max(event.self, 0);
      sum.count += 1;
      sums.set(sumKey, sum);
    }
  }
  return [...sums.values()];
}

async function trace(base) {
  const {context, profile} = await launch();
  try {
    const {page, client} = await openPage(context, base, TRACED || GAME, TRACE_RATE);
    const categories = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline',
                        'v8.execute', 'blink', 'gpu', 'cc', 'viz', 'renderer.scheduler'];
    await client.send('Tracing.start', {transferMode: 'ReturnAsStream', traceConfig: {includedCategories: categories}});
    const framesBefore = await page.evaluate(() => window.pageSpeed.frames());
    await page.waitForTimeout(TRACE_SECONDS * 1000);
    const framesAfter = await page.evaluate(() => window.pageSpeed.frames());
    const done = new Promise((resolve) => client.once('Tracing.tracingComplete', resolve));
    await client.send('Tracing.end');
    const {stream} = await done;
    let text = '';
    for (;;) {
      const chunk = await client.send('IO.read', {handle: stream});
      text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString() : chunk.data;
      if (chunk.eof) break;
    }
    await client.send('IO.close', {handle: stream});
    const parsed = JSON.parse(text);
    return {events: parsed.traceEvents || parsed, frames: framesAfter - framesBefore};
  } finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

const ms = (value) => value.toFixed(2);

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    if (TRACING) {
      const {events, frames} = await trace(base);
      const sums = selfTimes(events);
      const perThread = new Map();
      for (const sum of sums) perThread.set(sum.thread, (perThread.get(sum.thread) || 0) + sum.self);
      console.log(`${frames} frames of the ${TRACED ? 'floor' : 'game'} page traced at ${TRACE_RATE}x.\n`);
      console.log('| thread (all of that name, in every process) | busy ms a frame |\n|---|---|');
      [...perThread].sort((a, b) => b[1] - a[1]).slice(0, 6).forEach(([thread, self]) => {
        console.log(`| ${thread} | ${ms(self / 1000 / frames)} |`);
      });
      console.log('\nThe main thread (CrRendererMain), its events by self time:\n');
      console.log('| event | self ms a frame | a frame |\n|---|---|---|');
      sums.filter((sum) => sum.thread === 'CrRendererMain').sort((a, b) => b.self - a.self).slice(0, 16)
          .forEach((sum) => console.log(`| ${sum.name} | ${ms(sum.self / 1000 / frames)} | ${(sum.count / frames).toFixed(1)} |`));
      return;
    }
    console.log('| page | CPU | frames a second | main thread ms a frame | script | layout | other | load to first frame (ms) |');
    console.log('|---|---|---|---|---|---|---|---|');
    for (const rate of RATES) {
      for (const [name, address] of [['game: the clear', GAME], ['floor: WebGL clear only', 'floor/']]) {
        const m = await measure(base, address, rate);
        console.log(`| ${name} | ${rate}x | ${m.fps.toFixed(1)} | ${ms(m.busy)} | ${ms(m.script)} | ` +
                    `${ms(m.layout)} | ${ms(m.other)} | ${Math.round(m.firstFrame)} |`);
      }
    }
  } finally {
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
