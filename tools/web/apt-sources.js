#!/usr/bin/env node
// A private apt configuration for fetching Debian's source packages, so that the browser build's
// libraries come from Debian's sources without a change to the machine's own apt set-up: its own
// source list (a deb-src entry for each Debian archive the machine lists, in either format: the
// one-line sources.list files or the deb822 .sources files, or both), its own lists folder and
// cache, the machine's keyrings. An archive listed more than once (in sources.list and in a
// .sources file, say) is one entry here, so apt sees no conflicting options.
//
//   node tools/web/apt-sources.js ETC_APT_DIR OUT_DIR
//       writes OUT_DIR/apt.conf (use it as APT_CONFIG), OUT_DIR/sources.list.d/debian-src.sources,
//       and removes OUT_DIR/updated when the entries changed (apt-get update is due then); prints
//       the number of entries.
'use strict';

const fs = require('fs');
const path = require('path');

// Entries of a one-line file: "deb [opt=value ...] URI SUITE [COMPONENT...]".
function parseOneLine(text) {
  const entries = [];
  for (let line of text.split('\n')) {
    line = line.replace(/#.*/, '').trim();
    const m = line.match(/^(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s*(.*)$/);
    if (!m) continue;
    const options = {};
    for (const o of (m[2] || '').trim().split(/\s+/).filter(Boolean)) {
      const eq = o.indexOf('=');
      if (eq > 0) options[o.slice(0, eq).toLowerCase()] = o.slice(eq + 1);
    }
    entries.push({ types: [m[1]], uri: m[3], suite: m[4], components: m[5].split(/\s+/).filter(Boolean),
                   signedBy: options['signed-by'] || '' });
  }
  return entries;
}

// Entries of a deb822 file: paragraphs of fields, a field's value going on over lines that start
// with a space (a key block in Signed-By among them); every URI with every suite.
function parseDeb822(text) {
  const entries = [];
  for (const paragraph of text.split(/\n\s*\n/)) {
    const fields = {};
    let last = null;
    for (const line of paragraph.split('\n')) {
      if (/^#/.test(line)) continue;
      if (/^\s/.test(line) && last) {
        fields[last] += '\n' + line;
        continue;
      }
      const m = line.match(/^([A-Za-z-]+):\s*(.*)$/);
      if (!m) continue;
      last = m[1].toLowerCase();
      fields[last] = m[2];
    }
    if (!fields.types || !fields.uris || !fields.suites) continue;
    if (/^(no|false|off|0)$/i.test((fields.enabled || '').trim())) continue;
    const words = (v) => (v || '').split(/\s+/).filter(Boolean);
    for (const uri of words(fields.uris))
      for (const suite of words(fields.suites))
        entries.push({ types: words(fields.types), uri, suite, components: words(fields.components),
                       signedBy: (fields['signed-by'] || '').trim() });
  }
  return entries;
}

// Every entry the machine's apt reads: sources.list, then sources.list.d's .list and .sources files
// in name order (others there, such as a .disabled copy, apt does not read either).
function machineEntries(etc) {
  const entries = [];
  const read = (f) => fs.readFileSync(f, 'utf8');
  const list = path.join(etc, 'sources.list');
  if (fs.existsSync(list)) entries.push(...parseOneLine(read(list)));
  const parts = path.join(etc, 'sources.list.d');
  const names = fs.existsSync(parts) ? fs.readdirSync(parts).sort() : [];
  for (const n of names) {
    const f = path.join(parts, n);
    if (/^[\w.-]+\.list$/.test(n)) entries.push(...parseOneLine(read(f)));
    else if (/^[\w.-]+\.sources$/.test(n)) entries.push(...parseDeb822(read(f)));
  }
  return entries;
}

// The deb-src entries: one for each Debian archive and suite (other repositories may have no
// sources), its components merged, signed by the first keyring any of its entries names.
function sourceEntries(entries) {
  const byArchive = new Map();
  for (const e of entries) {
    if ((!/\/debian(-security|-ports)?\/?$/.test(e.uri) && !/debian\.org/.test(e.uri)) || /-debug\/?$/.test(e.uri)) continue;
    if (!e.types.some((t) => t === 'deb' || t === 'deb-src')) continue;
    const uri = e.uri.replace(/\/+$/, '');
    const key = `${uri} ${e.suite}`;
    const a = byArchive.get(key) || { uri, suite: e.suite, components: [], signedBy: '' };
    for (const c of e.components) if (!a.components.includes(c)) a.components.push(c);
    if (!a.signedBy) a.signedBy = e.signedBy;
    byArchive.set(key, a);
  }
  return [...byArchive.values()];
}

function deb822(entries) {
  return entries.map((e) => ['Types: deb-src', `URIs: ${e.uri}`, `Suites: ${e.suite}`,
                             ...(e.components.length ? [`Components: ${e.components.join(' ')}`] : []),
                             ...(e.signedBy ? [`Signed-By: ${e.signedBy}`] : [])].join('\n') + '\n').join('\n');
}

// The configuration apt reads first (APT_CONFIG): the machine's own settings still apply (proxies,
// keyrings), the sources, lists and cache are this folder's.
function aptConf(out, user) {
  const q = (p) => `"${p.replace(/"/g, '')}"`;
  return [
    `Dir::Etc::sourcelist ${q(path.join(out, 'sources.list'))};`,
    `Dir::Etc::sourceparts ${q(path.join(out, 'sources.list.d'))};`,
    `Dir::State::lists ${q(path.join(out, 'lists') + '/')};`,
    `Dir::Cache ${q(path.join(out, 'cache') + '/')};`,
    // The lists are the user's own files: no other user fetches them.
    `APT::Sandbox::User ${q(user)};`,
    '',
  ].join('\n');
}

function write(etc, out, user) {
  const entries = sourceEntries(machineEntries(etc));
  if (!entries.length) throw new Error(`no Debian archive in ${etc}/sources.list or ${etc}/sources.list.d`);
  for (const d of ['sources.list.d', 'lists/partial', 'cache']) fs.mkdirSync(path.join(out, d), { recursive: true });
  const sources = path.join(out, 'sources.list.d', 'debian-src.sources');
  const text = deb822(entries);
  const old = fs.existsSync(sources) ? fs.readFileSync(sources, 'utf8') : null;
  if (old !== text) {
    fs.writeFileSync(sources, text);
    fs.rmSync(path.join(out, 'updated'), { force: true });
  }
  fs.writeFileSync(path.join(out, 'sources.list'), '');
  fs.writeFileSync(path.join(out, 'apt.conf'), aptConf(out, user));
  return entries;
}

module.exports = { parseOneLine, parseDeb822, machineEntries, sourceEntries, deb822, write };

if (require.main === module) {
  const [etc, out] = process.argv.slice(2);
  if (!out) {
    console.error('usage: apt-sources.js ETC_APT_DIR OUT_DIR');
    process.exit(2);
  }
  try {
    console.log(write(path.resolve(etc), path.resolve(out), require('os').userInfo().username).length);
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}
