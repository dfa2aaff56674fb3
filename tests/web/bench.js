// The browser version's budgets, measured (a benchmark, not a test): the bytes the page downloads
// (budget 12 MB uncompressed), the time from page load to the first frame in headless Chromium
// (budget 3 s), and the mean cost of a drawn frame over the first 600 frames, beside the same
// figure for the desktop build drawing the same pixels (build/release/app/wriggle on SDL's
// offscreen driver).
//
//   node tests/web/bench.js [BUILD_DIR]        (after ./wriggle.sh web and a release build)
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');
const { serve, launch, stop, sleep, emulatePhone } = require('./browser');

const root = path.resolve(__dirname, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const kFrames = 600;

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

async function main() {
  const files = fs.readdirSync(buildDir).map((f) => [f, fs.statSync(path.join(buildDir, f)).size]);
  const bytes = files.reduce((n, [, size]) => n + size, 0);
  const server = await serve(buildDir);
  const browser = await launch();
  let client;
  try {
    client = await CDP({ host: '127.0.0.1', port: browser.port });
    const { Page, Runtime } = client;
    await Promise.all([Page.enable(), Runtime.enable()]);
    await emulatePhone(client);
    const evaluate = async (expr) => (await Runtime.evaluate({ expression: expr, returnByValue: true })).result.value;
    await Page.navigate({ url: `http://127.0.0.1:${server.address().port}/index.html` });
    let firstFrame = null;
    const log = [];
    const frame = async () => {
      const s = await evaluate('window.wriggle && wriggle.ready() ? wriggle.state() : null');
      if (s) log.push(...s.log);
      return s ? s.frame : 0;
    };
    for (let i = 0; i < 3000 && firstFrame === null; ++i) {
      if ((await frame()) >= 1) firstFrame = await evaluate('performance.now()');
      else await sleep(5);
    }
    while ((await frame()) < kFrames) await sleep(100);
    const web = await evaluate('wriggle.frameCost()');
    const native = nativeFrameCost();
    const mb = (bytes / 1e6).toFixed(2);
    console.log(log.find((l) => l.startsWith('window ')) || 'no window line in the log');
    console.log(`downloads: ${mb} MB (${files.map(([f, s]) => `${f} ${(s / 1e6).toFixed(2)}`).join(', ')}); budget 12 MB`);
    console.log(`first frame: ${firstFrame === null ? 'none' : Math.round(firstFrame) + ' ms'} after the page load began; budget 3000 ms`);
    console.log(`frame cost at 1170 x 2532 pixels, mean of the first ${kFrames} frames: browser ${web.toFixed(2)} ms, ` +
                `desktop ${native === null ? '(no release build)' : native.toFixed(2) + ' ms'}`);
  } finally {
    if (client) await client.close().catch(() => {});
    await stop(browser, server);
  }
}

main().catch((e) => { console.error(`bench failed: ${e.message}`); process.exit(1); });
