// What the browser test and the browser benchmark share: the project's static server for the build
// folder (tools/web/serve.js) on loopback, and Debian's headless Chromium with a new empty profile,
// reached over the DevTools protocol.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('../../tools/web/serve');

function findChromium() {
  for (const name of ['chromium', 'chromium-browser'])
    for (const dir of (process.env.PATH || '').split(':'))
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('no chromium on the PATH (apt-get install chromium)');
}

// Starts headless Chromium with a new empty profile; resolves with its DevTools port.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-chromium-'));
  // No back-forward cache: a page the test leaves is gone, not kept running out of sight with its
  // storage open.
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-features=BackForwardCache',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  // V8's own flags for a benchmark's experiment (e.g. WRIGGLE_JS_FLAGS=--no-wasm-lazy-compilation).
  if (process.env.WRIGGLE_JS_FLAGS) args.unshift(`--js-flags=${process.env.WRIGGLE_JS_FLAGS}`);
  // Its own process group, so that the browser's helpers end with it.
  const child = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const portFile = path.join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 300; ++i) {
    if (fs.existsSync(portFile)) {
      const port = parseInt(fs.readFileSync(portFile, 'utf8').split('\n')[0], 10);
      if (port > 0) return { child, port, profile };
    }
    if (child.exitCode !== null) break;
    await sleep(100);
  }
  child.kill();
  throw new Error('chromium did not start:\n' + stderr);
}


const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Stops the browser (its whole process group) and the server, and removes the profile.
async function stop(browser, server) {
  const exited = new Promise((r) => (browser.child.exitCode !== null ? r() : browser.child.once('exit', r)));
  try {
    process.kill(-browser.child.pid, 'SIGTERM');
  } catch (e) {
    // already gone
  }
  await Promise.race([exited, sleep(5000)]);
  if (server.listening) server.close();
  try {
    fs.rmSync(browser.profile, { recursive: true, force: true });
  } catch (e) {
    console.log(`left the browser profile ${browser.profile}: ${e.message}`);
  }
}

// The phone the page is shown on: 390 x 844 CSS pixels at scale 3, portrait, with touch.
async function emulatePhone({ Emulation }) {
  await Emulation.setDeviceMetricsOverride({ width: 390, height: 844, deviceScaleFactor: 3, mobile: true,
                                             screenOrientation: { type: 'portraitPrimary', angle: 0 } });
  await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
}

module.exports = { serve, launch, stop, sleep, emulatePhone };
