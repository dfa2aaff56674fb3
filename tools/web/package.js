#!/usr/bin/env node
// Makes the deployable folder from the linked game: every file the page loads named after its
// content's hash (so it can be cached for good: a new build has new names), the page and the
// service worker filled in with those names and the build's own hash (the worker's cache is named
// after it, so a new build replaces the old whole), the web app manifest with its icons, and a
// brotli and a gzip copy beside each file that compresses.
//
//   node tools/web/package.js LINK_DIR ICON_DIR OUT_DIR
//       LINK_DIR holds index.js, index.wasm and index.data; ICON_DIR icon-192.png and icon-512.png.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const root = path.resolve(__dirname, '../..');
const [linkDir, iconDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!outDir) {
  console.error('usage: package.js LINK_DIR ICON_DIR OUT_DIR');
  process.exit(2);
}

const kName = 'Wriggle';
const kColour = '#2B2340';
const hash = (data) => crypto.createHash('sha256').update(data).digest('hex').slice(0, 12);

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

// index.wasm -> index.0123456789ab.wasm; the page maps the names the game's loader asks for.
const names = {};
const put = (from, base) => {
  const data = fs.readFileSync(from);
  const ext = path.extname(base);
  const name = `${path.basename(base, ext)}.${hash(data)}${ext}`;
  fs.writeFileSync(path.join(outDir, name), data);
  names[base] = name;
};
for (const f of ['index.js', 'index.wasm', 'index.data']) put(path.join(linkDir, f), f);
for (const f of ['icon-192.png', 'icon-512.png']) put(path.join(iconDir, f), f);

const manifest = {
  id: './',
  name: kName,
  short_name: kName,
  description: 'Guide the worm to the exit: a puzzle game of moves and gravity.',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  orientation: 'portrait',
  theme_color: kColour,
  background_color: kColour,
  icons: [
    { src: names['icon-192.png'], sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: names['icon-512.png'], sizes: '512x512', type: 'image/png', purpose: 'any' },
    // The picture fills its square and keeps what matters inside the middle 80 % circle.
    { src: names['icon-512.png'], sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};
fs.writeFileSync(path.join(outDir, 'manifest.webmanifest'), JSON.stringify(manifest, null, 1) + '\n');

const fill = (text, values) => text.replace(/\{\{\{ (\w+) \}\}\}/g, (m, key) => {
  if (!(key in values)) throw new Error(`nothing to fill in for ${m}`);
  return values[key];
});
const shell = fs.readFileSync(path.join(root, 'platform/web/shell.html'), 'utf8');
const pageValues = {
  SCRIPT: `<script async src="${names['index.js']}"></script>`,
  FILES: JSON.stringify({ 'index.wasm': names['index.wasm'], 'index.data': names['index.data'] }),
  ICON: names['icon-192.png'],
  // As the game's loader asks for them (fetch and XMLHttpRequest: same-origin credentials), so
  // that the browser hands over what it preloaded.
  PRELOAD: ['index.wasm', 'index.data'].map((f) => `<link rel="preload" href="${names[f]}" as="fetch" crossorigin>`).join('\n'),
};
// The build's hash covers every file the worker keeps, the page and the worker itself.
const worker = fs.readFileSync(path.join(root, 'platform/web/sw.js'), 'utf8');
const precache = ['./', 'manifest.webmanifest', ...Object.values(names)];
const build = hash([fill(shell, { ...pageValues, BUILD: '' }), worker, JSON.stringify(manifest), ...precache].join('\n'));
fs.writeFileSync(path.join(outDir, 'index.html'), fill(shell, { ...pageValues, BUILD: build }));
fs.writeFileSync(path.join(outDir, 'sw.js'), fill(worker, { BUILD: build, PRECACHE: JSON.stringify(precache) }));

// Precompressed copies, at the codecs' best: the server sends one when the browser takes it.
const sizes = [];
for (const f of fs.readdirSync(outDir).sort()) {
  const file = path.join(outDir, f);
  const data = fs.readFileSync(file);
  if (f.endsWith('.png')) {
    sizes.push([f, data.length, data.length]);
    continue;
  }
  const br = zlib.brotliCompressSync(data, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_LGWIN]: zlib.constants.BROTLI_MAX_WINDOW_BITS,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    [zlib.constants.BROTLI_PARAM_MODE]: f.endsWith('.wasm') || f.endsWith('.data')
      ? zlib.constants.BROTLI_MODE_GENERIC : zlib.constants.BROTLI_MODE_TEXT,
  } });
  fs.writeFileSync(file + '.br', br);
  fs.writeFileSync(file + '.gz', zlib.gzipSync(data, { level: 9 }));
  sizes.push([f, data.length, br.length]);
}
const total = (i) => sizes.reduce((n, s) => n + s[i], 0);
for (const [f, raw, br] of sizes) console.log(`  ${f.padEnd(32)} ${String(raw).padStart(9)} ${String(br).padStart(9)} brotli`);
console.log(`build ${build}: ${total(1)} bytes, ${total(2)} with brotli`);
