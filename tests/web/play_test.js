// Plays the browser build as a phone would: Debian's headless Chromium over the DevTools protocol,
// a 390 x 844 viewport at scale 3 with touch, against a static server on loopback. It waits for
// the home screen, taps Play, swipes the worm through level 1 to the win, reloads the page, finds
// the progress kept and opens the level editor. It saves a screenshot and fails on any console
// error.
//
//   node tests/web/play_test.js [BUILD_DIR] [SCREENSHOT]     (default build/web, build/web-test/play.png)
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');

const root = path.resolve(__dirname, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const shotPath = path.resolve(process.argv[3] || path.join(root, 'build/web-test/play.png'));
const kViewport = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
const kHome = 'panelHome', kPlay = 'panelGamePlay', kWin = 'panelWin';

// A static server for the build folder, on loopback only; paths cannot leave the folder.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.data': 'application/octet-stream', '.png': 'image/png' };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = path.resolve(dir, '.' + rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser'])
    for (const dir of (process.env.PATH || '').split(':'))
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('no chromium on the PATH (apt-get install chromium)');
}

// Starts headless Chromium with a new empty profile; resolves with its DevTools port.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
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

async function main() {
  if (!fs.existsSync(path.join(buildDir, 'index.html')))
    throw new Error(`no ${buildDir}/index.html: build it with ./wriggle.sh web`);
  const server = await serve(buildDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await launch();
  const errors = [];
  let client;
  try {
    client = await CDP({ host: '127.0.0.1', port: browser.port });
    const { Page, Runtime, Log, Emulation, Input } = client;
    Runtime.consoleAPICalled(({ type, args }) => {
      const text = args.map((a) => (a.value !== undefined ? a.value : a.description)).join(' ');
      if (type === 'error' || type === 'assert') errors.push(`console.${type}: ${text}`);
    });
    Runtime.exceptionThrown(({ exceptionDetails: d }) =>
      errors.push(`exception: ${d.exception ? d.exception.description : d.text}`));
    Log.entryAdded(({ entry }) => {
      if (entry.level === 'error') errors.push(`${entry.source}: ${entry.text} ${entry.url || ''}`);
    });
    await Promise.all([Page.enable(), Runtime.enable(), Log.enable()]);
    await Emulation.setDeviceMetricsOverride({ ...kViewport, screenOrientation: { type: 'portraitPrimary', angle: 0 } });
    await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });

    const evaluate = async (expr) => {
      const r = await Runtime.evaluate({ expression: expr, returnByValue: true });
      if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    };
    const state = () => evaluate('wriggle.state()');
    const waitFor = async (what, test, seconds) => {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        const ready = await evaluate('window.wriggle ? wriggle.ready() : false');
        if (ready) {
          const s = await state();
          if (await test(s)) return s;
        }
        if (errors.length) throw new Error(`while waiting for ${what}:\n  ${errors.join('\n  ')}`);
        if (Date.now() > end) throw new Error(`no ${what} within ${seconds} s`);
        await sleep(50);
      }
    };
    const touch = (type, x, y) => Input.dispatchTouchEvent({
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] });
    const tap = async (name) => {
      const p = await evaluate(`wriggle.locate(${JSON.stringify(name)})`);
      if (!p) throw new Error(`no shown ${name} to tap`);
      await touch('touchStart', p.x, p.y);
      await sleep(60);
      await touch('touchEnd', p.x, p.y);
    };
    const swipe = async (dx, dy) => {
      const c = await evaluate('wriggle.locate("BoardArea")');
      const steps = 6, reach = 110;  // CSS pixels: well past the game's least swipe
      await touch('touchStart', c.x, c.y);
      for (let i = 1; i <= steps; ++i) {
        await sleep(16);
        await touch('touchMove', c.x + (dx * reach * i) / steps, c.y + (dy * reach * i) / steps);
      }
      await touch('touchEnd', c.x + dx * reach, c.y + dy * reach);
    };
    // The board in play, as the phone shows it.
    const screenshot = async () => {
      fs.mkdirSync(path.dirname(shotPath), { recursive: true });
      const shot = await Page.captureScreenshot({ format: 'png' });
      fs.writeFileSync(shotPath, Buffer.from(shot.data, 'base64'));
    };
    const settle = () => waitFor('a settled board', async (s) => s.panel !== kPlay || (await evaluate('wriggle.settled()')), 20);

    // First load: a fresh profile, so level 1.
    await Page.navigate({ url });
    await Page.loadEventFired();
    const first = await waitFor('a first frame', (s) => s.frame >= 1, 30);
    const firstFrameMs = await evaluate('performance.now()');
    let s = await waitFor('the home screen', (x) => x.panel === kHome, 30);
    const before = s.profile.LevelPlayer;
    console.log(`first frame ${Math.round(firstFrameMs)} ms after navigation (frame ${first.frame}); home screen at level ${s.profile.LevelNow + 1}`);

    await tap('PlayNow');
    s = await waitFor('the level on the board', (x) => x.panel === kPlay && x.board && x.board.worm.length > 0, 20);
    await settle();
    // Swipe the way the level's guide points (the first level shows its solution) until the win.
    const kDirections = { '1,0': [1, 0], '-1,0': [-1, 0], '0,1': [0, -1], '0,-1': [0, 1] };  // cells y up, page y down
    let moves = 0;
    for (; moves < 60; ++moves) {
      s = await state();
      if (s.panel === kWin) break;
      if (s.panel !== kPlay) throw new Error(`left the board for ${s.panel} after ${moves} moves`);
      const head = s.board.worm[0], hint = s.board.hint;
      if (!hint.shown) throw new Error(`no guide shown after ${moves} moves`);
      const dir = kDirections[`${hint.cell[0] - head[0]},${hint.cell[1] - head[1]}`];
      if (!dir) throw new Error(`the guide at ${hint.cell} is not next to the head at ${head}`);
      await swipe(dir[0], dir[1]);
      await waitFor('the swipe to move the worm', (x) => x.panel !== kPlay ||
                    JSON.stringify(x.board.worm[0]) !== JSON.stringify(head), 5);
      await settle();
      if (moves === 1) await screenshot();
    }
    s = await waitFor('the win screen', (x) => x.panel === kWin, 20);
    const won = s.profile.LevelPlayer;
    if (!(won > before)) throw new Error(`the win did not raise the level (${before} -> ${won})`);
    console.log(`level 1 won in ${moves} swipes; level reached ${won}`);

    // A reload reads the store back from the browser's storage.
    await Page.reload({ ignoreCache: true });
    await Page.loadEventFired();
    s = await waitFor('the home screen after the reload', (x) => x.panel === kHome, 30);
    if (s.profile.LevelPlayer !== won || s.prefs.LevelPlayer !== won)
      throw new Error(`progress lost on reload: level ${s.profile.LevelPlayer}, stored ${JSON.stringify(s.prefs)}`);
    console.log(`after the reload: level ${s.profile.LevelPlayer} kept`);
    // The level editor solves as it is drawn on; the page, having one thread, solves in the frame.
    await tap('OpenEditor');
    await waitFor('the level editor', (x) => x.scene === 'Editor', 10);
    await sleep(500);
    if (errors.length) throw new Error(`console errors:\n  ${errors.join('\n  ')}`);
    console.log(`screenshot ${shotPath}`);
  } finally {
    if (client) await client.close().catch(() => {});
    const exited = new Promise((r) => (browser.child.exitCode !== null ? r() : browser.child.once('exit', r)));
    try {
      process.kill(-browser.child.pid, 'SIGTERM');
    } catch (e) {
      // already gone
    }
    await Promise.race([exited, sleep(5000)]);
    server.close();
    try {
      fs.rmSync(browser.profile, { recursive: true, force: true });
    } catch (e) {
      console.log(`left the browser profile ${browser.profile}: ${e.message}`);
    }
  }
}

main().then(
  () => { console.log('web: 1 passed, 0 failed'); process.exit(0); },
  (e) => { console.error(`web test failed: ${e.message}`); console.log('web: 0 passed, 1 failed'); process.exit(1); });
