// The browser version's budgets, measured (a benchmark, not a test) in headless Chromium on a
// phone's screen (390 x 844 at scale 3, touch), served by the project's server (tools/web/serve.js):
//   - the first load's bytes as sent (brotli), budget 1.2 MB;
//   - with the CPU slowed 4 times: a load from the service worker, its first frame within 1.0 s and
//     the home screen's first frame (it takes taps from then) within 3.3 s of it (the loading bar's
//     3 s and 0.3 s); a first load over a network of 1.6 Mbps down, 750 kbps up and 150 ms latency, its first
//     frame within 7 s;
//   - the mean cost of a drawn frame over the first 600 frames (the loading screen, then home) at the
//     phone's 1170 x 2532 pixels, beside the desktop build drawing the same pixels
//     (build/release/app/wriggle on SDL's offscreen driver).
// Each timing is from the start of the page's navigation, taken in the page (its animation frames),
// over RUNS fresh browsers (default 3): the median, and the range.
//
//   node tests/web/bench.js [BUILD_DIR] [RUNS]        (after ./wriggle.sh web and a release build)
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');
const { serve, launch, stop, sleep, emulatePhone } = require('./browser');

const root = path.resolve(__dirname, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const runs = parseInt(process.argv[3] || '3', 10);
const kFrames = 600;
const kMobile = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };

// Watches from the page's first script: the time of the first animation frame after the game's
// first drawn frame, and of the first frame (to two frames) showing the home screen's Play.
const kWatch = `(() => {
  const times = window.__wriggleTimes = {};
  const frame = () => {
    requestAnimationFrame(frame);
    if (!window.Module || !Module.calledRun || times.home) return;
    if (!times.firstFrame && Module._wriggle_frame_cost() > 0) times.firstFrame = performance.now();
    // Play shown: the home screen (a lighter question than the whole state).
    if (times.firstFrame && ++times.checks % 2 === 0 && wriggle.locate('PlayNow')) times.home = performance.now();
  };
  times.checks = 0;
  requestAnimationFrame(frame);
})()`;

function nativeFrameCost() {
  const exe = path.join(root, 'build/release/app/wriggle');
  if (!fs.existsSync(exe)) return null;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-bench-'));
  try {
    execFileSync(exe, ['--frames', String(kFrames), '--size', '1170x2532', '--data-dir', data],
                 { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
    const log = fs.readFileSync(path.join(data, 'wriggle.log'), 'utf8');
    const m = log.match(/mean frame cost ([\d.]+) ms/);
    return m ? parseFloat(m[1]) : null;
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

// One fresh browser: fn(page) with the phone emulated and the watch installed.
async function withBrowser(server, fn) {
  const browser = await launch();
  let client;
  try {
    client = await CDP({ host: '127.0.0.1', port: browser.port });
    const { Page, Runtime, Network } = client;
    await Promise.all([Page.enable(), Runtime.enable(), Network.enable()]);
    await emulatePhone(client);
    await Page.addScriptToEvaluateOnNewDocument({ source: kWatch });
    // Null while the page is between documents.
    const evaluate = (expr, awaitPromise = false) =>
      Runtime.evaluate({ expression: expr, returnByValue: true, awaitPromise }).then((r) => r.result.value, () => null);
    const load = async (how, until = 'home') => {
      await how();
      for (let i = 0; i < 600; ++i) {
        const t = await evaluate('window.__wriggleTimes || null');
        if (t && t[until]) return t;
        await sleep(50);
      }
      throw new Error(`no ${until} within 30 s`);
    };
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    return await fn({ client, evaluate, load, url });
  } finally {
    if (client) await client.close().catch(() => {});
    await stop(browser, { listening: false });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const figure = (xs, budget) => `${Math.round(median(xs))} ms (${Math.round(Math.min(...xs))} to ${Math.round(Math.max(...xs))})` +
  `; budget ${budget} ms${median(xs) > budget ? '  OVER' : ''}`;

async function main() {
  const server = await serve(buildDir);
  const worker = { first: [], home: [], bar: [] }, mobile = [];
  let sent = 0, frameCost = null;
  try {
    for (let run = 0; run < runs; ++run) {
      // A first visit over a mobile network with a slow CPU.
      await withBrowser(server, async ({ client, load, url }) => {
        await client.Emulation.setCPUThrottlingRate({ rate: 4 });
        await client.Network.emulateNetworkConditions(kMobile);
        const t = await load(() => client.Page.navigate({ url }), 'firstFrame');
        mobile.push(t.firstFrame);
      });
      // A visit after the first: the page and the game from the service worker, with a slow CPU.
      await withBrowser(server, async ({ client, evaluate, load, url }) => {
        const before = server.bytesSent;
        await load(() => client.Page.navigate({ url }));
        await evaluate('navigator.serviceWorker.ready.then(() => true)', true);
        await sleep(500);
        if (run === 0) sent = server.bytesSent - before;
        if (run === 0) {
          // The frame cost over the first frames, on the full-speed CPU.
          await load(() => client.Page.reload({ ignoreCache: true }));
          while (!((await evaluate('window.wriggle && wriggle.ready() && wriggle.state().frame')) >= kFrames)) await sleep(100);
          frameCost = await evaluate('wriggle.frameCost()');
        }
        await client.Emulation.setCPUThrottlingRate({ rate: 4 });
        const t = await load(() => client.Page.reload());
        worker.first.push(t.firstFrame);
        worker.home.push(t.home);
        worker.bar.push(t.home - t.firstFrame);
      });
    }
  } finally {
    server.close();
  }
  const native = nativeFrameCost();
  console.log(`first load: ${sent} bytes sent (brotli), the service worker's copy included; budget 1200000${sent > 1.2e6 ? '  OVER' : ''}`);
  console.log(`CPU 4x slower, from the service worker: first frame ${figure(worker.first, 1000)}`);
  console.log(`CPU 4x slower, from the service worker: home screen ${figure(worker.home, 4300)}, ` +
              `after the first frame ${figure(worker.bar, 3300)}`);
  console.log(`CPU 4x slower, first load over 1.6 Mbps / 150 ms: first frame ${figure(mobile, 7000)}`);
  console.log(`frame cost at 1170 x 2532 pixels, mean of the first ${kFrames} frames: browser ${typeof frameCost === 'number' ? frameCost.toFixed(2) + ' ms' : '(none)'}, ` +
              `desktop ${native === null ? '(no release build)' : native.toFixed(2) + ' ms'}`);
}

main().catch((e) => { console.error(`bench failed: ${e.message}`); process.exit(1); });
