// Plays the browser build as a phone would: Debian's headless Chromium over the DevTools protocol,
// a 390 x 844 viewport at scale 3 with touch, against the project's static server on loopback. It
// waits for the home screen, checks what the first load cost (at most kBudget bytes sent), that
// Chromium finds the app installable and that a new build's worker replaces the old; taps Play,
// cancels a swipe (a touchcancel) and taps an arrow with a second finger while the first rests,
// swipes the worm through level 1 to the win (turning the phone on its side midway: a card asks to
// turn it back, and the game waits as it was); reloads the page and finds the progress kept;
// taps the full-screen button on home (the page fills the screen, the button goes until full
// screen is left; the app installed full screen is not offered it);
// letterboxes in a landscape tablet; draws and saves a level in the editor, hides and reloads the
// page and finds the level and the board not saved kept; shares the level and opens the link it
// copied straight into the level's test play and wins it; imports a large design and finds the
// page answering a tap while it is proved in slices; goes back with the back button and
// leaves from home; then stops the server and plays level 1 again without it. On the way it checks
// the daily level of the page's date. It saves a screenshot and fails on any console error.
//
//   node tests/web/play_test.js [BUILD_DIR] [SCREENSHOT]     (default build/web, build/web-test/play.png)
'use strict';

const fs = require('fs');
const path = require('path');
const CDP = require('chrome-remote-interface');
const { serve, launch, stop, sleep, emulatePhone } = require('./browser');

const root = path.resolve(__dirname, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const shotPath = path.resolve(process.argv[3] || path.join(root, 'build/web-test/play.png'));
const kHome = 'panelHome', kPlay = 'panelGamePlay', kWin = 'panelWin';
// The first load's bytes as the project's server sends them (brotli), the service worker's copy
// included: a phone's first visit over a mobile network.
const kBudget = 1.2e6;

// The promise's value, or an error naming what did not end within the seconds.
const within = (promise, seconds, what) => {
  let timer;
  return Promise.race([promise, new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what} did not end within ${seconds} s`)), seconds * 1000);
  })]).finally(() => clearTimeout(timer));
};

// Taps Play and swipes the way level 1's guide points (the first level shows its solution) until
// the win; with turnAt, turns the phone on its side after that many moves and back (turnUpright).
async function playLevel1(t, { before, turnAt = -1, touches = false }) {
  const { state, waitFor, swipe, tap, evaluate, settle } = t;
  await tap('PlayNow');
  let s = await waitFor('the level on the board', (x) => x.panel === kPlay && x.board && x.board.worm.length > 0, 20);
  await settle();
  if (touches) await checkTouches(t);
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
    if (moves === turnAt) await turnUpright(t);
    await swipe(dir[0], dir[1]);
    await waitFor('the swipe to move the worm', (x) => x.panel !== kPlay ||
                  JSON.stringify(x.board.worm[0]) !== JSON.stringify(head), 5);
    await settle();
    if (moves === 1 && t.screenshot) await t.screenshot();
  }
  s = await waitFor('the win screen', (x) => x.panel === kWin, 20);
  if (!(s.profile.LevelPlayer > before)) throw new Error(`the win did not raise the level (${before} -> ${s.profile.LevelPlayer})`);
  console.log(`level 1 won in ${moves} swipes; level reached ${s.profile.LevelPlayer}`);
  void evaluate;
  return s;
}

// A touch the phone's system takes (a touchcancel) ends the swipe under way: no move, no press,
// nothing in the console. Then a second finger's tap on the arrow the guide points to presses it
// while the first finger rests on the board (the guide's first step: the level goes on from it).
async function checkTouches(t) {
  const { client, evaluate, state, waitFor, settle } = t;
  const { Input } = client;
  const point = (p, id) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 });
  let s = await state();
  const before = JSON.stringify(s.board.worm);
  const c = await evaluate('wriggle.locate("BoardArea")');
  await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [point(c, 1)] });
  for (let i = 1; i <= 6; ++i) {
    await sleep(16);
    await Input.dispatchTouchEvent({ type: 'touchMove', touchPoints: [point({ x: c.x + (110 * i) / 6, y: c.y }, 1)] });
  }
  await Input.dispatchTouchEvent({ type: 'touchCancel', touchPoints: [] });
  await sleep(500);
  s = await waitFor('the board after a touchcancel', () => true, 5);  // fails on a console error
  if (JSON.stringify(s.board.worm) !== before || s.board.moves !== 0)
    throw new Error(`a cancelled swipe moved the worm: ${before} -> ${JSON.stringify(s.board.worm)}`);
  const kArrows = { '1,0': 'MoveRight', '-1,0': 'MoveLeft', '0,1': 'MoveUp', '0,-1': 'MoveDown' };
  const head = s.board.worm[0], hint = s.board.hint;
  const arrow = kArrows[`${hint.cell[0] - head[0]},${hint.cell[1] - head[1]}`];
  if (!arrow) throw new Error(`the guide at ${hint.cell} is not next to the head at ${head}`);
  const p = await evaluate(`wriggle.locate(${JSON.stringify(arrow)})`);
  await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [point(c, 1)] });
  await sleep(60);
  await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [point(c, 1), point(p, 2)] });
  await sleep(60);
  await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [point(c, 1)] });
  await sleep(60);
  await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
  await waitFor(`the second finger's ${arrow} to move the worm`,
                (x) => x.panel !== kPlay || JSON.stringify(x.board.worm[0]) !== JSON.stringify(head), 5);
  await settle();
  console.log(`touch: a cancelled swipe moved nothing; a second finger's ${arrow} moved the worm`);
}

// A phone turned on its side in the middle of a level: the card asking to turn it upright covers
// the game, which runs no frame meanwhile; turned back, the card goes and the game goes on from the
// same board.
async function turnUpright(t) {
  const { client, evaluate, state, waitFor } = t;
  const before = await state();
  const card = () => evaluate(`(() => { const c = document.getElementById('turn');
    const r = c.getBoundingClientRect(), top = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return { shown: getComputedStyle(c).display !== 'none', covers: r.width >= innerWidth && r.height >= innerHeight,
             onTop: c.contains(top), text: c.innerText.trim() }; })()`);
  await client.Emulation.setDeviceMetricsOverride({ width: 844, height: 390, deviceScaleFactor: 3, mobile: true,
                                                    screenOrientation: { type: 'landscapePrimary', angle: 90 } });
  await sleep(100);
  let c = await card();
  if (!c.shown || !c.covers || !c.onTop || !/upright/.test(c.text))
    throw new Error(`no card over the game in a phone on its side: ${JSON.stringify(c)}`);
  const waiting = (await state()).frame;
  await sleep(300);
  const still = await state();
  if (still.frame !== waiting) throw new Error(`the game ran frames under the card (${waiting} -> ${still.frame})`);
  await emulatePhone(client);
  await sleep(100);
  c = await card();
  if (c.shown) throw new Error('the card stayed on a phone turned upright');
  const after = await waitFor('frames again once upright', (x) => x.frame > still.frame + 2, 5);
  if (after.panel !== before.panel || JSON.stringify(after.board.worm) !== JSON.stringify(before.board.worm))
    throw new Error(`the game did not go on as it was: ${before.panel} ${JSON.stringify(before.board.worm)} -> ` +
                    `${after.panel} ${JSON.stringify(after.board.worm)}`);
  console.log(`turned on its side: the card shown, no frame run (frame ${waiting}), resumed on the same board`);
}

// What the first load cost: the bytes the server sent for the page and what it loads, with the
// service worker's copy of the build (which should come from the browser's cache), once the worker
// is ready; each of the game's files is sent brotli-compressed.
async function checkBudget(t, server) {
  const { evaluate } = t;
  await evaluate('navigator.serviceWorker.ready.then(() => true)', true);
  await sleep(300);  // the worker's last cache writes, and the icons Chromium fetches for the manifest
  const sent = server.bytesSent;
  const plain = Object.entries(t.responses).filter(([u, r]) => /\.(wasm|data|js)$/.test(u) && r.encoding !== 'br');
  if (plain.length) throw new Error(`not sent with brotli: ${plain.map(([u, r]) => `${u} (${r.encoding || 'none'})`).join(', ')}`);
  console.log(`first load: ${sent} bytes sent, budget ${kBudget} (${Object.entries(t.responses)
    .map(([u, r]) => `${u.replace(/^.*\//, '')} ${r.bytes}`).join(', ')})`);
  if (sent > kBudget) throw new Error(`the first load sent ${sent} bytes, over the budget of ${kBudget}`);
}

// Chromium's own installability report for the page: nothing missing (a manifest with its name,
// icons, start and display, served over a secure origin with a service worker).
async function checkInstallable(t) {
  const { Page } = t.client;
  const { installabilityErrors } = await Page.getInstallabilityErrors();
  if (installabilityErrors.length)
    throw new Error(`not installable: ${installabilityErrors.map((e) => e.errorId + ' ' +
      e.errorArguments.map((a) => `${a.name}=${a.value}`).join(' ')).join('; ')}`);
  const manifest = await Page.getAppManifest();
  if (manifest.errors.length) throw new Error(`manifest errors: ${JSON.stringify(manifest.errors)}`);
  const cache = await t.evaluate(`caches.keys()`, true);
  const build = await t.evaluate(`document.querySelector('meta[name=wriggle-build]').content`);
  if (JSON.stringify(cache) !== JSON.stringify([`wriggle-${build}`]))
    throw new Error(`the worker's cache is not named after the build ${build}: ${JSON.stringify(cache)}`);
  console.log(`installable: Chromium reports nothing missing; the worker keeps build ${build}`);
}

// A new build is a new worker (its build hash differs): it takes over and leaves its own cache
// alone, the old build's deleted.
async function newBuildReplacesOld(t, served) {
  const worker = path.join(served, 'sw.js');
  const build = await t.evaluate(`document.querySelector('meta[name=wriggle-build]').content`);
  const next = 'f'.repeat(build.length);
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').split(build).join(next));
  for (const ext of ['.br', '.gz']) fs.rmSync(worker + ext, { force: true });
  await t.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)', true);
  let caches = null;
  for (let i = 0; i < 100; ++i) {
    caches = await t.evaluate('caches.keys()', true);
    if (JSON.stringify(caches) === JSON.stringify([`wriggle-${next}`])) break;
    await sleep(100);
  }
  if (JSON.stringify(caches) !== JSON.stringify([`wriggle-${next}`]))
    throw new Error(`a new build's worker did not replace the old build's cache: ${JSON.stringify(caches)}`);
  console.log(`a new build (${next}) replaced the old one's cache`);
}

// A 12 x 16 open field with 14 apples and its exit at (10, 12), as a level text: the desktop's
// solver proves it in 491,246 states and 40 moves, some hundred slices of the page's frames.
function openField() {
  const bricks = [];
  for (let x = 0; x < 12; ++x) bricks.push({ x, y: 0, id: 1 });
  bricks.push({ x: 1, y: 1, id: 5 }, { x: 0, y: 1, id: 6 });
  for (let i = 0; i < 14; ++i) bricks.push({ x: (i * 5) % 12, y: 2 + ((i * 7) % 13), id: 4 });
  bricks.push({ x: 10, y: 12, id: 8 });
  return [{ id: 1, width: 12, height: 16, hints: [], bricks }];
}

// A large design's proof runs in slices of the page's frames: imported and opened in the editor,
// the field is searched while a tap on the palette is answered, and the answer, when it comes, is
// the desktop's. (A page that searched it in one go would answer the tap only after the proof.)
async function slicedProof(t) {
  const { evaluate, waitFor, tap } = t;
  await evaluate(`Module.FS.writeFile('/data/import.json', ${JSON.stringify(JSON.stringify(openField()))})`);
  await tap('OpenMyLevels');
  await waitFor('My levels', (x) => x.texts['Canvas/panelMyLevels/row0/txtName'], 10);
  await tap('Import');
  await waitFor('the field imported', (x) => x.texts['Canvas/panelMyLevels/row1/txtName'], 10);
  await evaluate('wriggle.slices()');  // the slices before are not this proof's
  await tap('row1/Edit');
  // The board in the editor has a stone not saved: the list asks before it goes.
  await waitFor('the question before the board not saved goes', (x) => x.texts['Canvas/panelMyLevels/confirm/card/Confirm/label'] === 'Open', 10);
  await tap('Confirm');
  let s = await waitFor('the field in the editor', (x) => x.editor && x.editor.width === 12, 30);
  if (s.editor.answer || !s.editor.solver.busy)
    throw new Error('the field came with its proof over: the page did not answer while it searched');
  const tile = s.editor.tool === 'Stone' ? 'Apple' : 'Stone';
  await tap(tile);
  s = await waitFor(`the ${tile} tile chosen`, (x) => x.editor.tool === tile, 10);
  if (s.editor.answer)
    throw new Error(`the ${tile} tile was chosen only once the proof was over: the page did not answer while it searched`);
  s = await waitFor('the field proved', (x) => x.editor.answer, 60);
  if (s.editor.status !== 'solvable in 40 moves' || s.editor.answer.states !== 491246)
    throw new Error(`the field's proof in the page says "${s.editor.status}" after ${s.editor.answer.states} states`);
  const slices = (await evaluate('wriggle.slices()')).filter((x) => x[2] === 0);
  if (slices.length < 10) throw new Error(`the field was proved in ${slices.length} slices, not in many frames`);
  console.log(`editor: a 12 x 16 field proved in ${slices.length} slices of the page's frames, the ${tile} tile chosen meanwhile`);
}

// The phone's back button (the history's back): from a screen of the game it goes back as Escape
// does (the editor goes home); from home it leaves the page.
async function backButton(t) {
  const { client, evaluate, waitFor } = t;
  const entries = async () => (await client.Page.getNavigationHistory()).entries.length;
  const count = await entries();
  await evaluate('history.back()');
  await waitFor('home after the back button', (x) => x.scene !== 'Editor' && x.panel === kHome, 10);
  if ((await entries()) !== count) throw new Error('the back button changed the history it should keep');
  await t.tap('EventBtnPlay');
  await waitFor('the level list', (x) => x.panel === 'panelSelectLevel', 10);
  await evaluate('history.back()');
  await waitFor('home after the back button again', (x) => x.panel === kHome, 10);
  // From home the back goes past the page's two entries to the one before. That is another
  // document (another process, even): the next steps wait until it has loaded, and meanwhile the
  // browser may answer nothing for a moment.
  const at = async () => (await client.Page.getNavigationHistory()).currentIndex;
  const from = await at();
  const left = client.Page.frameNavigated();
  await evaluate('history.back()');
  await within(left, 10, 'leaving the page');
  for (let i = 0; ; ++i) {
    const now = await at().catch(() => null);
    if (now === from - 2) break;
    if (i > 100) throw new Error(`the back button on the home screen did not leave the page (history at ${now}, was ${from})`);
    await sleep(50);
  }
  console.log('back button: the editor and the level list went home; home left the page');
}

// The full-screen button on home: shown while the page may fill the screen; a tap (the touch is
// the user's gesture the browser asks for) fills it with the page (headless Chromium does: the
// page's element is full screen) and the button goes; leaving full screen brings it back.
// (Headless Chromium has no browser frame to take Escape: the page's own exit stands in for it.)
const fullScreenShown = (t) => t.evaluate('!!wriggle.locate("FullScreen")');
async function waitFullScreenShown(t, want, what) {
  for (let i = 0; i < 100; ++i) {
    if ((await fullScreenShown(t)) === want) return;
    await sleep(30);
  }
  throw new Error(`the full-screen button is ${want ? 'not shown' : 'still shown'} ${what}`);
}
async function fullScreen(t) {
  const { evaluate, tap } = t;
  const start = Date.now();
  await waitFullScreenShown(t, true, 'on home in the browser');
  await tap('FullScreen');
  for (let i = 0; i < 100 && !(await evaluate('!!document.fullscreenElement')); ++i) await sleep(30);
  if (!(await evaluate('document.fullscreenElement === document.documentElement')))
    throw new Error('a tap on the full-screen button did not fill the screen with the page');
  await waitFullScreenShown(t, false, 'in full screen');
  await evaluate('document.exitFullscreen().then(() => true)', true);
  await waitFullScreenShown(t, true, 'after leaving full screen');
  console.log(`full screen: offered on home, a tap filled the screen and hid it, offered again once left ` +
              `(${Date.now() - start} ms)`);
}

// Without the server: the page and the game come from the service worker's copy, and level 1 is
// played through (the browser's storage cleared first, so the game starts afresh).
async function playOffline(t, url, server) {
  const { client, waitFor } = t;
  const origin = new URL(url).origin;
  // No page of the game is left to write its storage back when it goes.
  const blank = client.Page.loadEventFired();
  await client.Page.navigate({ url: 'about:blank' });
  await within(blank, 10, 'loading a blank page');
  await within(client.Storage.clearDataForOrigin({ origin, storageTypes: 'indexeddb' }), 10, 'clearing the storage');
  await within(new Promise((r) => { server.close(r); server.closeAllConnections(); }), 10, 'stopping the server');
  t.responses = {};
  await within(client.Page.navigate({ url }), 20, 'loading the page without the server');
  const s = await waitFor('the home screen without the server', (x) => x.panel === kHome, 30).catch(async (e) => {
    const page = await t.evaluate('[location.href, document.title, document.readyState].join(" ")').catch((x) => x.message);
    throw new Error(`${e.message}; the page: ${page}; loaded: ${JSON.stringify(t.responses)}`);
  });
  const fromWorker = Object.entries(t.responses).filter(([, r]) => !r.fromWorker);
  if (fromWorker.length) throw new Error(`loaded without the worker: ${fromWorker.map(([u]) => u).join(', ')}`);
  await playLevel1(t, { before: s.profile.LevelPlayer });
  console.log('offline: the server stopped, the page loaded from the worker and level 1 was played');
}

// The daily puzzle: the page's local date picks the record the desktop picks for that date (days
// since 2027-01-01 in assets/daily.jsonl), and Daily builds that record.
async function checkDaily(s, { evaluate, tap, waitFor, settle, kHome, kPlay }) {
  const local = await evaluate(`(() => { const d = new Date();
    return [d.getFullYear(), d.getMonth() + 1, d.getDate()]; })()`);
  const date = `${local[0]}-${String(local[1]).padStart(2, '0')}-${String(local[2]).padStart(2, '0')}`;
  const index = Math.round((Date.UTC(local[0], local[1] - 1, local[2]) - Date.UTC(2027, 0, 1)) / 86400000);
  const days = fs.readFileSync(path.join(root, 'assets/daily.jsonl'), 'utf8').split('\n').filter((l) => l.trim());
  if (s.daily.date !== date) throw new Error(`the game's date ${s.daily.date} is not the page's ${date}`);
  const expected = index >= 0 && index < days.length ? index : null;
  if (s.daily.index !== expected) throw new Error(`daily index ${s.daily.index} for ${date}, not ${expected}`);
  if (expected === null) return console.log(`daily: no level for ${date}`);
  await tap('EventDaily');
  const b = (await waitFor('the daily board', (x) => x.panel === kPlay && x.board && x.board.worm.length > 0, 20)).board;
  const record = JSON.parse(days[expected]);
  if (b.width !== record.width || b.height !== record.height)
    throw new Error(`the daily board is ${b.width} x ${b.height}, the record ${record.width} x ${record.height}`);
  const head = record.bricks.find((k) => k.id === 5);
  if (b.worm[0][0] !== head.x || b.worm[0][1] !== head.y) throw new Error(`the daily worm's head is at ${b.worm[0]}`);
  await settle();
  await tap('EventHome');
  await waitFor('the home screen after the daily board', (x) => x.panel === kHome, 20);
  console.log(`daily: ${date} is record ${expected}, built on the board`);
}

async function main() {
  if (!fs.existsSync(path.join(buildDir, 'index.html')))
    throw new Error(`no ${buildDir}/index.html: build it with ./wriggle.sh web`);
  // A copy of the build is served, so that the test can stand a new build's worker in for it.
  const served = fs.mkdtempSync(path.join(require('os').tmpdir(), 'wriggle-web-'));
  fs.cpSync(buildDir, served, { recursive: true });
  const server = await serve(served);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await launch();
  const errors = [];
  let client;
  try {
    client = await CDP({ host: '127.0.0.1', port: browser.port });
    const { Page, Runtime, Log, Input } = client;
    Runtime.consoleAPICalled(({ type, args }) => {
      const text = args.map((a) => (a.value !== undefined ? a.value : a.description)).join(' ');
      if (type === 'error' || type === 'assert') errors.push(`console.${type}: ${text}`);
    });
    Runtime.exceptionThrown(({ exceptionDetails: d }) =>
      errors.push(`exception: ${d.exception ? d.exception.description : d.text}`));
    Log.entryAdded(({ entry }) => {
      if (entry.level === 'error') errors.push(`${entry.source}: ${entry.text} ${entry.url || ''}`);
    });
    // What each response of the page's own loads came as (its encoding, bytes, from the worker).
    const responses = {};
    client.Network.responseReceived(({ requestId, response }) => {
      responses[requestId] = { url: response.url, encoding: response.headers['content-encoding'] ||
                               response.headers['Content-Encoding'], fromWorker: response.fromServiceWorker };
    });
    client.Network.loadingFinished(({ requestId, encodedDataLength }) => {
      const r = responses[requestId];
      if (r) t.responses[r.url] = { ...r, bytes: encodedDataLength };
    });
    await Promise.all([Page.enable(), Runtime.enable(), Log.enable(), client.Network.enable()]);
    await emulatePhone(client);

    const evaluate = async (expr, awaitPromise = false) => {
      const r = await Runtime.evaluate({ expression: expr, returnByValue: true, awaitPromise });
      if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    };
    const log = [];  // the game's log lines, as the dumps hand them over
    const state = async () => {
      const s = await evaluate('wriggle.state()');
      log.push(...s.log);
      return s;
    };
    const waitForScreen = async (w, h) => {
      for (let i = 0; i < 100; ++i) {
        const s = await evaluate('wriggle.screen()');
        if (s[0] === w && s[1] === h) return s;
        await sleep(50);
      }
      throw new Error(`the game's screen did not follow the viewport to ${w} x ${h}: ${await evaluate('wriggle.screen()')}`);
    };
    const waitFor = async (what, test, seconds) => {
      const end = Date.now() + seconds * 1000;
      let last = null;
      for (;;) {
        const ready = await evaluate('window.wriggle ? wriggle.ready() : false');
        if (ready) {
          const s = last = await state();
          if (await test(s)) return s;
        }
        if (errors.length) throw new Error(`while waiting for ${what}:\n  ${errors.join('\n  ')}`);
        if (Date.now() > end)
          throw new Error(`no ${what} within ${seconds} s (${last ? `scene ${last.scene}, panel ${last.panel}, frame ${last.frame}` : 'no game running'})`);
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
    // A drag through shown objects, one touch from the first to the last.
    const drag = async (names) => {
      const points = [];
      for (const n of names) {
        const p = await evaluate(`wriggle.locate(${JSON.stringify(n)})`);
        if (!p) throw new Error(`no shown ${n} to drag through`);
        points.push(p);
      }
      await touch('touchStart', points[0].x, points[0].y);
      for (const p of points.slice(1)) {
        await sleep(30);
        await touch('touchMove', p.x, p.y);
      }
      await sleep(30);
      await touch('touchEnd', points[points.length - 1].x, points[points.length - 1].y);
    };
    // A file of the data folder as the browser's storage holds it (IDBFS: one database named
    // after the folder, one record per path), waited for until test(text) holds.
    const stored = (file) => Runtime.evaluate({ awaitPromise: true, returnByValue: true, expression: `
      new Promise((resolve, reject) => {
        const open = indexedDB.open('/data');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(${JSON.stringify(file)});
          get.onerror = () => reject(get.error);
          get.onsuccess = () => { const r = get.result; open.result.close();
                                  resolve(r && r.contents ? new TextDecoder().decode(r.contents) : null); };
        };
      })` }).then((r) => (r.exceptionDetails ? null : r.result.value));
    const waitForStored = async (file, test) => {
      let text = null;
      for (let i = 0; i < 100; ++i) {
        text = await stored(file);
        if (text !== null && test(text)) return text;
        await sleep(50);
      }
      throw new Error(`${file} not in the browser's storage as expected within 5 s: ${text}`);
    };
    // The board in play, as the phone shows it.
    const screenshot = async () => {
      fs.mkdirSync(path.dirname(shotPath), { recursive: true });
      const shot = await Page.captureScreenshot({ format: 'png' });
      fs.writeFileSync(shotPath, Buffer.from(shot.data, 'base64'));
    };
    const settle = () => waitFor('a settled board', async (s) => s.panel !== kPlay || (await evaluate('wriggle.settled()')), 20);
    const t = { client, evaluate, state, waitFor, swipe, tap, settle, screenshot, responses: {} };

    // First load: a fresh profile, so level 1.
    await Page.navigate({ url });
    await Page.loadEventFired();
    const first = await waitFor('a first frame', (s) => s.frame >= 1, 30);
    const firstFrameMs = await evaluate('performance.now()');
    let s = await waitFor('the home screen', (x) => x.panel === kHome, 30);
    const before = s.profile.LevelPlayer;
    console.log(`first frame ${Math.round(firstFrameMs)} ms after navigation (frame ${first.frame}); home screen at level ${s.profile.LevelNow + 1}`);

    await checkBudget(t, server);
    await checkInstallable(t);
    await newBuildReplacesOld(t, served);

    await state();
    if (log.includes('sound is on')) throw new Error('sound started before the first touch');
    s = await playLevel1(t, { before, turnAt: 2, touches: true });
    const won = s.profile.LevelPlayer;
    // Sound waits for the first touch, then starts.
    if (!log.includes('sound is on'))
      throw new Error(`no sound after the first touch: ${log.filter((l) => /sound/.test(l)).join('; ') || 'nothing in the log'}`);

    // A reload reads the store back from the browser's storage.
    await Page.reload({ ignoreCache: true });
    await Page.loadEventFired();
    s = await waitFor('the home screen after the reload', (x) => x.panel === kHome, 30);
    if (s.profile.LevelPlayer !== won || s.prefs.LevelPlayer !== won)
      throw new Error(`progress lost on reload: level ${s.profile.LevelPlayer}, stored ${JSON.stringify(s.prefs)}`);
    console.log(`after the reload: level ${s.profile.LevelPlayer} kept`);
    await fullScreen(t);
    await checkDaily(s, { evaluate, tap, waitFor, settle, kHome, kPlay });
    // A tablet in landscape: no card; the game's screen follows the viewport and the letterbox
    // keeps the whole canvas in sight.
    await client.Emulation.setDeviceMetricsOverride({ width: 1180, height: 820, deviceScaleFactor: 2, mobile: true,
                                                      screenOrientation: { type: 'landscapePrimary', angle: 90 } });
    const wide = await waitForScreen(1180 * 2, 820 * 2);
    const play = await evaluate('wriggle.locate("PlayNow")');
    if (!play || play.x < 0 || play.x > 1180 || play.y < 0 || play.y > 820)
      throw new Error(`Play is off the tablet's screen at ${JSON.stringify(play)}`);
    if (await evaluate(`getComputedStyle(document.getElementById('turn')).display !== 'none'`))
      throw new Error('the card asking to turn the phone shows on a landscape tablet');
    await emulatePhone(client);
    await waitForScreen(390 * 3, 844 * 3);
    console.log(`a landscape tablet: the screen followed to ${wide.join(' x ')} pixels, Play in sight, no card`);

    // The level editor solves as it is drawn on; the page, having one thread, solves in the frame.
    await tap('OpenEditor');
    await waitFor('the level editor', (x) => x.scene === 'Editor' && x.editor && x.editor.width > 0, 10);
    // A worm of three cells and an exit ahead of it, saved: the player's levels file reaches the
    // browser's storage with the write, not only when the page goes.
    await tap('Worm');
    await drag(['cell2_1', 'cell1_1', 'cell0_1']);
    await tap('Exit');
    await tap('cell5_1');
    await waitFor('the drawn level solved', (x) => x.editor && /^solvable/.test(x.editor.status), 20);
    // Its measures follow in the same slices of the frame: a greedy player takes the three states on
    // the way and the win.
    s = await waitFor('the drawn level measured', (x) => x.editor && x.editor.figures && x.editor.figures.checked, 20);
    if (s.editor.figures.bestFirst !== 4 || s.editor.figures.forcedShare !== 0)
      throw new Error(`the drawn level's measures are ${JSON.stringify(s.editor.figures)}`);
    console.log(`editor: measured in the page, ${s.texts['Canvas/panelEditor/txtFigures']}`);
    await tap('Save');
    await waitFor('the level saved', (x) => x.editor && x.editor.slot === 0, 10);
    await waitForStored('/data/mylevels.json', (text) => /"id"/.test(text));
    // A stone not saved yet, then the page is hidden (the phone's home button): the game is
    // suspended at once, and the editor's board not saved reaches the storage before the page may go.
    const edits = (await state()).editor.undo;
    await tap('Stone');
    await tap('cell4_1');
    await waitFor('the stone placed', (x) => x.editor && x.editor.undo === edits + 1, 10);
    await evaluate(`Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
                    document.dispatchEvent(new Event('visibilitychange'))`);
    await waitForStored('/data/editor-draft.json', (text) => /"id": 2\}/.test(text.replace(/\s+/g, ' ')));
    await evaluate(`delete document.visibilityState; document.dispatchEvent(new Event('visibilitychange'))`);
    // The page opened as the app installed full screen (display-mode: fullscreen, which
    // Chromium's media emulation does not reach: the page's query answers so) offers no full screen.
    const app = await Page.addScriptToEvaluateOnNewDocument({ source: `{
      const real = window.matchMedia;
      window.matchMedia = (q) => (/display-mode: *fullscreen/.test(q)
        ? { matches: true, media: q, addEventListener() {}, removeEventListener() {} } : real.call(window, q));
    }` });
    await Page.reload({ ignoreCache: true });
    await Page.loadEventFired();
    s = await waitFor('the home screen after the second reload', (x) => x.panel === kHome, 30);
    await waitFor('a few frames of home', (x) => x.frame > s.frame + 2, 5);
    if (await fullScreenShown(t)) throw new Error('the installed full-screen app offers full screen');
    await Page.removeScriptToEvaluateOnNewDocument(app);
    console.log('full screen: not offered in the app installed full screen');
    await tap('OpenEditor');
    s = await waitFor('the level editor again, its board opened', (x) => x.scene === 'Editor' && x.editor && x.editor.width > 0, 10);
    if (s.editor.slot !== 0 || s.editor.levels !== 1 || !s.editor.bricks.some((b) => b[0] === 4 && b[1] === 1 && b[2] === 2))
      throw new Error(`the editor's board was not kept over the reload: ${JSON.stringify(s.editor)}`);
    console.log('editor: a saved level and a board not saved kept over a hidden page and a reload');

    // Share copies the link that opens the level and offers it to the share sheet (headless
    // Chromium has none: a stub stands in for it, and for the clipboard, which wants a user's focus).
    await evaluate(`window.copiedTexts = []; window.sharedLinks = [];
      Object.defineProperty(navigator, 'clipboard', { configurable: true,
        value: { writeText: (t) => { window.copiedTexts.push(t); return Promise.resolve(); } } });
      navigator.share = (d) => { window.sharedLinks.push(d.url); return Promise.resolve(); };`);
    console.log('share: opening My levels');
    await tap('OpenMyLevels');
    await waitFor('My levels', (x) => x.texts['Canvas/panelMyLevels/row0/txtName'] === 'My level 1', 10);
    await tap('row0/Share');
    await waitFor('the link on the clipboard', async () => (await evaluate('window.copiedTexts.length')) > 0, 5);
    const link = (await evaluate('window.copiedTexts'))[0];
    if (!/^http:\/\/127\.0\.0\.1:\d+\/index\.html#level=wg1\.[A-Za-z0-9_-]+$/.test(link))
      throw new Error(`Share copied ${link}, not a link to the level`);
    if ((await evaluate('window.sharedLinks'))[0] !== link) throw new Error('the share sheet was not offered the link');
    // The link opens the level straight into its test play; three swipes to the right win it.
    // (A link that differs only after its # would not load the page again: away first.)
    const loaded = () => new Promise((resolve) => Page.loadEventFired(resolve));
    let load = loaded();
    await Page.navigate({ url: 'about:blank' });
    await load;
    load = loaded();
    await Page.navigate({ url: link });
    await load;
    s = await waitFor('the shared level in test play', (x) => x.scene === 'SharedLevel' && x.panel === kPlay &&
                      x.board && x.board.worm.length === 3, 30);
    if (s.texts['Canvas/panelGamePlay/AddToMyLevels/label'] !== 'Add to My levels')
      throw new Error('the shared level offers no "Add to My levels"');
    await settle();
    for (let i = 0; i < 3; ++i) {
      const head = (await state()).board.worm[0];
      await swipe(1, 0);
      await waitFor('the swipe to move the worm', (x) => x.panel !== kPlay ||
                    JSON.stringify(x.board.worm[0]) !== JSON.stringify(head), 5);
      await settle();
    }
    s = await waitFor('the shared level won', (x) => x.panel === kWin, 20);
    if (s.texts['Canvas/panelWin/bgWin/txtShortest'] !== 'shortest: 3')
      throw new Error(`the win card says ${s.texts['Canvas/panelWin/bgWin/txtShortest']}, not "shortest: 3"`);
    console.log(`share: ${link.length} characters of link, opened and won in 3 swipes`);

    // Back on the game's page, in the editor, for the back button (a blank page between, so that
    // going back from home leaves the game rather than returning to the shared level).
    load = loaded();
    await Page.navigate({ url: 'about:blank' });
    await load;
    load = loaded();
    await Page.navigate({ url });
    await load;
    await waitFor('the home screen again', (x) => x.panel === kHome, 30);
    await tap('OpenEditor');
    await waitFor('the editor again', (x) => x.scene === 'Editor', 20);
    await slicedProof(t);
    await backButton(t);
    await playOffline(t, url, server);
    await sleep(500);
    if (errors.length) throw new Error(`console errors:\n  ${errors.join('\n  ')}`);
    console.log(`screenshot ${shotPath}`);
  } finally {
    if (client) await client.close().catch(() => {});
    await stop(browser, server);
    fs.rmSync(served, { recursive: true, force: true });
  }
}

main().then(
  () => { console.log('web: 1 passed, 0 failed'); process.exit(0); },
  (e) => { console.error(`web test failed: ${e.message}`); console.log('web: 0 passed, 1 failed'); process.exit(1); });
