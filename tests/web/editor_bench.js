// The editor's proof of a large design in the browser build (a benchmark, not a test): headless
// Chromium on the phone's screen, served by the project's server, as in the browser test. A 12 x 16
// open field with 14 apples comes in as a share link, is added to My levels and opened in the
// editor, whose search runs in slices of the page's frames:
//   1. the exit at (8, 15): proved in some 700 000 states, under the page's cap, then measured and
//      its things checked;
//   2. the exit moved to (11, 15): 2.1 million states, past the cap: "too big to prove", then
//      Keep searching proves it, measures and checks it.
// For each stage it prints the slices (what the search took of a frame, as the game times them:
// wriggle.slices()), the frames (each animation frame's own work, and the time from one frame to
// the next, timed by the page), the time from the request to the answer, and the page's memory
// (the WebAssembly heap, which only grows); a tap on a palette tile during the proof is answered
// within a frame or two.
//
//   node tests/web/editor_bench.js [BUILD_DIR] [RUNS]     (after ./wriggle.sh web; RUNS default 1)
// WRIGGLE_FIRST_ONLY=1 stops after the first field's checks; WRIGGLE_JS_FLAGS hands V8 its flags.
'use strict';

const path = require('path');
const CDP = require('chrome-remote-interface');
const { serve, launch, stop, sleep, emulatePhone } = require('./browser');

const root = path.resolve(__dirname, '../..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const runs = parseInt(process.argv[3] || '1', 10);
// The open field with its exit at (8, 15) (wriggle-solve --to-code).
const kCode = 'wg1.GBDGgLUNmPGHEueziFQptMpVavYB3vAW8jS';
const kStages = ['proof', 'measures', 'checks'];

// Each animation frame's callback timed from the page's first script: [start, its own work] in ms.
const kWatch = `(() => {
  const frames = window.__frames = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const a = performance.now();
    try { cb(t); } finally { frames.push([a, performance.now() - a]); }
  });
})()`;

const quantile = (xs, q) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => (Number.isFinite(x) ? x.toFixed(2) : '-');
const spread = (xs) => `median ${ms(quantile(xs, 0.5))}, 90% ${ms(quantile(xs, 0.9))}, 99% ${ms(quantile(xs, 0.99))}, ` +
  `most ${ms(xs.length ? Math.max(...xs) : NaN)} ms`;

async function run(server, index) {
  const browser = await launch();
  let client;
  try {
    client = await CDP({ host: '127.0.0.1', port: browser.port });
    const { Page, Runtime, Input } = client;
    await Promise.all([Page.enable(), Runtime.enable()]);
    await emulatePhone(client);
    await Page.addScriptToEvaluateOnNewDocument({ source: kWatch });
    const evaluate = async (expr) => {
      const r = await Runtime.evaluate({ expression: expr, returnByValue: true });
      if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    };
    const state = () => evaluate('wriggle.state()');
    const waitFor = async (what, test, seconds, each) => {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        if (await evaluate('!!(window.wriggle && wriggle.ready())')) {
          const s = await state();
          if (each) await each(s);
          if (test(s)) return s;
        }
        if (Date.now() > end) throw new Error(`no ${what} within ${seconds} s`);
        await sleep(250);
      }
    };
    const touch = (type, p) => Input.dispatchTouchEvent({
      type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] });
    const tap = async (name) => {
      const p = await evaluate(`wriggle.locate(${JSON.stringify(name)})`);
      if (!p) throw new Error(`no shown ${name} to tap`);
      await touch('touchStart', p);
      await sleep(60);
      await touch('touchEnd', p);
    };
    const memory = () => evaluate(`(() => {
      const m = Object.values(Module.asm).find((v) => v instanceof WebAssembly.Memory);
      return { heap: m ? m.buffer.byteLength : 0, js: performance.memory ? performance.memory.usedJSHeapSize : 0 };
    })()`);

    const url = `http://127.0.0.1:${server.address().port}/index.html#level=${kCode}`;
    await Page.navigate({ url });
    await waitFor('the shared level in test play', (s) => s.scene === 'SharedLevel' && s.board && s.board.worm.length, 30);
    await tap('AddToMyLevels');
    await waitFor('the level added', (s) => /^Added as/.test(s.texts['Canvas/panelGamePlay/AddToMyLevels/label'] || ''), 10);
    await evaluate('Module._wriggle_back()');
    await waitFor('My levels', (s) => s.scene === 'Editor' && s.texts['Canvas/panelMyLevels/row0/txtName'], 10);
    // What one look at the state costs the page (the bench looks four times a second).
    const look = await evaluate('(() => { const a = performance.now(); for (let i = 0; i < 10; ++i) wriggle.state(); return (performance.now() - a) / 10; })()');
    console.log(`run ${index + 1}: a look at the state takes the page ${ms(look)} ms`);
    const before = await memory();
    console.log(`run ${index + 1}: the page's heap ${(before.heap / 1e6).toFixed(1)} MB before the proof`);

    // A palette tile tapped: the frames from the finger lifted to the tile chosen, as the state
    // shows it.
    const paletteTap = async (x) => {
      const other = x.editor.tool === 'Stone' ? 'Apple' : 'Stone';
      const p = await evaluate(`wriggle.locate(${JSON.stringify(other)})`);
      await touch('touchStart', p);
      await sleep(60);
      const f0 = (await state()).frame;
      await touch('touchEnd', p);
      let y;
      for (let i = 0; i < 200 && (y = await state()).editor.tool !== other; ++i) await sleep(2);
      return { frames: y.frame - f0, tool: y.editor.tool === other };
    };
    // Collects the slices and the frames while a search runs, by its stage, until done(state).
    const watch = async (what, start, done, { seconds = 300, tapDuring = false } = {}) => {
      const slices = { proof: [], measures: [], checks: [] };
      const all = [];  // [start, ms, stage]
      const frames = [];
      const before = (await state()).editor;
      let answered = null, checked = null, tapped = null;
      await evaluate('wriggle.slices(); window.__frames.length = 0');
      const t0 = await evaluate('performance.now()');
      await start();
      const collect = async () => {
        for (const x of await evaluate('wriggle.slices()')) {
          slices[kStages[x[2]]].push(x[1]);
          all.push(x);
        }
        frames.push(...(await evaluate('window.__frames.splice(0)')));
      };
      // Done once the search asked for here has started and done holds.
      const s = await waitFor(what, (x) => x.editor.solver.started > before.solver.started && done(x), seconds, async (x) => {
        await collect();
        const now = await evaluate('performance.now()');
        if (x.editor.solver.started <= before.solver.started) return;
        if (!answered && x.editor && x.editor.answer) answered = { ms: now - t0, answer: x.editor.answer, status: x.editor.status };
        if (!checked && x.editor && x.editor.figures && x.editor.figures.checked) checked = now - t0;
        if (tapDuring && !tapped && !x.editor.answer && slices.proof.length > 30) tapped = await paletteTap(x);
      });
      await collect();
      const mem = await memory();
      console.log(`  ${what}: ${s.editor.status}; ${s.texts['Canvas/panelEditor/txtFigures'].replace(/\n/g, ' / ')}`);
      if (answered) console.log(`    answer after ${(answered.ms / 1000).toFixed(2)} s (${answered.answer.states} states)` +
                                (checked ? `, measured and checked after ${(checked / 1000).toFixed(2)} s` : ''));
      for (const st of kStages) {
        const xs = slices[st];
        if (!xs.length) continue;
        const over = xs.filter((x) => x > 4).length;
        console.log(`    ${st}: ${xs.length} slices, ${(xs.reduce((a, b) => a + b, 0) / 1000).toFixed(2)} s; ${spread(xs)}; ` +
                    `over 4 ms: ${over}`);
      }
      const work = frames.map((f) => f[1]);
      const gaps = frames.slice(1).map((f, i) => f[0] - frames[i][0]);
      console.log(`    frames: ${frames.length}; own work ${spread(work)}`);
      console.log(`    from frame to frame: ${spread(gaps)}; over 20 ms: ${gaps.filter((g) => g > 20).length}, ` +
                  `over 34 ms: ${gaps.filter((g) => g > 34).length}`);
      const long = frames.slice(1).map((f, i) => [frames[i][0], f[0] - frames[i][0]]).filter((g) => g[1] > 34);
      if (long.length) console.log('    the longest waits between frames: ' +
                                   long.map(([at, g]) => `${ms(g)} ms at ${((at - t0) / 1000).toFixed(2)} s`).join(', '));
      // The frames that worked longest, with the slice each ran.
      const longest = [...frames].sort((a, b) => b[1] - a[1]).slice(0, 5);
      console.log('    longest frames: ' + longest.map(([at, work]) => {
        // The page's clock is coarse (a tenth of a millisecond, jittered): a slice may seem to
        // start a little before its frame.
        const inside = all.filter((x) => x[0] >= at - 0.2 && x[0] < at + work);
        return `${ms(work)} ms at ${((at - t0) / 1000).toFixed(2)} s` +
          (inside.length ? ` (${inside.map((x) => `${kStages[x[2]]} ${ms(x[1])}`).join(', ')})` : ' (no slice)');
      }).join('; '));
      if (tapped) console.log(`    a palette tap during the proof: ${tapped.tool ? 'seen' : 'NOT seen'} ${tapped.frames} frame(s) after the finger lifted`);
      console.log(`    the page's heap ${(mem.heap / 1e6).toFixed(1)} MB, JavaScript's ${(mem.js / 1e6).toFixed(1)} MB`);
      return s;
    };
    const settled = (s) => s.editor && !s.editor.solver.busy && s.editor.answer &&
      (s.editor.answer.verdict !== 'solvable' || (s.editor.figures && s.editor.figures.checked));

    await watch('the field, exit at (8, 15)', () => tap('row0/Edit'), settled, { tapDuring: true });
    if (process.env.WRIGGLE_FIRST_ONLY) return;
    await tap('Exit');
    await sleep(200);
    await watch('the exit moved to (11, 15)', () => tap('cell11_15'), settled);
    await watch('Keep searching', () => tap('KeepSearching'), settled);
    // The same page with no search: what the frames and a tap are without it.
    const tap0 = await paletteTap(await state());
    console.log(`  no search: a palette tap ${tap0.tool ? 'seen' : 'NOT seen'} ${tap0.frames} frame(s) after the finger lifted`);
    for (const looking of [false, true]) {
      await evaluate('window.__frames.length = 0');
      for (let end = Date.now() + 10000; Date.now() < end;) {
        if (looking) await state();
        await sleep(250);
      }
      const idle = await evaluate('window.__frames.splice(0)');
      const gaps = idle.slice(1).map((f, i) => f[0] - idle[i][0]);
      console.log(`  no search, 10 s${looking ? ', the state looked at four times a second' : ''}: ${idle.length} frames; ` +
                  `own work ${spread(idle.map((f) => f[1]))}`);
      console.log(`    from frame to frame: ${spread(gaps)}; over 20 ms: ${gaps.filter((g) => g > 20).length}, ` +
                  `over 34 ms: ${gaps.filter((g) => g > 34).length}`);
    }
  } finally {
    if (client) await client.close().catch(() => {});
    await stop(browser, { listening: false });
  }
}

async function main() {
  const server = await serve(buildDir);
  try {
    for (let i = 0; i < runs; ++i) await run(server, i);
  } finally {
    server.close();
  }
}

main().catch((e) => { console.error(`editor bench failed: ${e.message}`); process.exit(1); });
