#!/usr/bin/env node
// A small static server for the browser build (build/web), for local play and for the browser
// test, with the headers a deployment should send (docs/web.md gives the same for nginx):
//   - a file whose name carries its content's hash (index.0123456789ab.wasm) never changes, so it
//     is cached for a year and never asked again; the page, the service worker and the manifest
//     keep their names and are checked on every load (no-cache, answered 304 while unchanged);
//   - a file with a precompressed copy beside it (FILE.br, FILE.gz, made by tools/web/package.js)
//     is sent as that copy when the browser accepts its encoding, brotli first.
//
//   node tools/web/serve.js [DIR] [--port PORT] [--host HOST]
//       DIR defaults to build/web, PORT to 8000, HOST to 127.0.0.1 (0.0.0.0: every interface, for a
//       phone on the same network).
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};
const kHashed = /\.[0-9a-f]{12}\.[a-z]+$/;
const kYear = 'public, max-age=31536000, immutable';

function accepts(header, coding) {
  return String(header || '').split(',').some((part) => {
    const [name, ...params] = part.trim().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return name.trim() === coding && !(q && parseFloat(q.slice(2)) === 0);
  });
}

// The response for one path: the file (or its compressed copy) and its headers, or null.
function resolve(dir, pathname, acceptEncoding) {
  let rel;
  try {
    rel = decodeURIComponent(pathname.endsWith('/') ? pathname + 'index.html' : pathname);
  } catch (e) {
    return null;
  }
  const file = path.resolve(dir, '.' + rel);
  if (!file.startsWith(dir + path.sep) || /\.(br|gz)$/.test(file)) return null;
  let stat;
  try {
    stat = fs.statSync(file);
  } catch (e) {
    return null;
  }
  if (!stat.isFile()) return null;
  const headers = {
    'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': kHashed.test(file) ? kYear : 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  };
  let sent = file;
  for (const [coding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!fs.existsSync(file + ext)) continue;
    headers.Vary = 'Accept-Encoding';
    if (sent === file && accepts(acceptEncoding, coding)) {
      sent = file + ext;
      headers['Content-Encoding'] = coding;
    }
  }
  const sentStat = sent === file ? stat : fs.statSync(sent);
  headers['Content-Length'] = String(sentStat.size);
  // The tag names the file's content as sent, so a page checked again is answered 304 while unchanged.
  headers.ETag = '"' + crypto.createHash('sha1').update(`${sent}|${sentStat.size}|${sentStat.mtimeMs}`).digest('hex').slice(0, 16) + '"';
  return { file: sent, headers };
}

// Serves DIR; resolves with the listening server. server.bytesSent counts the bodies' bytes sent.
function serve(dir, { port = 0, host = '127.0.0.1' } = {}) {
  dir = path.resolve(dir);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const found = resolve(dir, new URL(req.url, 'http://localhost').pathname, req.headers['accept-encoding']);
    if (!found) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    if (req.headers['if-none-match'] === found.headers.ETag) {
      const { 'Content-Length': _, 'Content-Type': __, ...rest } = found.headers;
      res.writeHead(304, rest).end();
      return;
    }
    res.writeHead(200, found.headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const stream = fs.createReadStream(found.file);
    stream.on('data', (chunk) => { server.bytesSent += chunk.length; });
    stream.pipe(res);
  });
  server.bytesSent = 0;
  return new Promise((ready, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ready(server));
  });
}

module.exports = { serve, resolve };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    if (i < 0) return fallback;
    const value = args[i + 1];
    args.splice(i, 2);
    return value;
  };
  const port = parseInt(option('--port', '8000'), 10);
  const host = option('--host', '127.0.0.1');
  const dir = path.resolve(args[0] || path.join(__dirname, '../../build/web'));
  if (!fs.existsSync(path.join(dir, 'index.html'))) {
    console.error(`no ${dir}/index.html: build it with ./wriggle.sh web`);
    process.exit(1);
  }
  serve(dir, { port, host }).then((server) => {
    const a = server.address();
    console.log(`serving ${dir} at http://${a.address === '0.0.0.0' ? 'ADDRESS' : a.address}:${a.port}/ (Ctrl+C stops)`);
  }, (e) => {
    console.error(`cannot serve on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
