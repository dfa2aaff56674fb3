// The browser build's set-up, on fixture files: the private apt configuration made from a machine's
// source lists (sources.list only, a .sources file only, both naming the same archive), checked by
// apt itself (apt-get update --print-uris reads the lists as an update would, without the network),
// and the test command's list of C++ files outside a git checkout.
//
//   node tests/web/setup_test.js
'use strict';

const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { write } = require('../../tools/web/apt-sources');

const root = path.resolve(__dirname, '../..');
const kKeyring = '/usr/share/keyrings/debian-archive-keyring.gpg';
const kList = `# the installer's list
deb http://deb.debian.org/debian bookworm main contrib
deb-src http://deb.debian.org/debian bookworm main
deb [arch=amd64] http://deb.debian.org/debian/ bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
deb https://packages.example.com/apt stable main
`;
const kSources = `Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: ${kKeyring}

Types: deb
URIs: http://security.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: ${kKeyring}

# switched off: not read
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Enabled: no
`;
const kOther = `Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/nodesource.gpg
`;

const cases = [
  { name: 'sources.list only', files: { 'sources.list': kList },
    want: { 'http://deb.debian.org/debian bookworm': ['main contrib', ''],
            'http://deb.debian.org/debian bookworm-updates': ['main', ''],
            'http://security.debian.org/debian-security bookworm-security': ['main', ''] } },
  { name: 'a .sources file only', files: { 'sources.list.d/debian.sources': kSources,
                                           'sources.list.d/nodesource.sources': kOther,
                                           'sources.list.d/old.list.disabled': 'deb http://deb.debian.org/debian buster main\n' },
    want: { 'http://deb.debian.org/debian bookworm': ['main non-free-firmware', kKeyring],
            'http://deb.debian.org/debian bookworm-updates': ['main non-free-firmware', kKeyring],
            'http://security.debian.org/debian-security bookworm-security': ['main', kKeyring] } },
  // The same archives in both formats, once with a keyring and once without: one entry each.
  { name: 'both', files: { 'sources.list': kList, 'sources.list.d/debian.sources': kSources },
    want: { 'http://deb.debian.org/debian bookworm': ['main contrib non-free-firmware', kKeyring],
            'http://deb.debian.org/debian bookworm-updates': ['main non-free-firmware', kKeyring],
            'http://security.debian.org/debian-security bookworm-security': ['main', kKeyring] } },
];

function fixture(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-setup-'));
  for (const [f, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, 'etc', f)), { recursive: true });
    fs.writeFileSync(path.join(dir, 'etc', f), text);
  }
  fs.mkdirSync(path.join(dir, 'etc', 'sources.list.d'), { recursive: true });
  return dir;
}

// What apt makes of a configuration: the index files an update would fetch, or its error.
function aptUris(conf) {
  const r = spawnSync('apt-get', ['update', '--print-uris'], { env: { ...process.env, APT_CONFIG: conf }, encoding: 'utf8' });
  return { ok: r.status === 0 && !/^E:/m.test(r.stderr), out: r.stdout, err: r.stderr };
}

let failed = 0;
const check = (what, ok, detail) => {
  if (!ok) {
    ++failed;
    console.error(`FAILED ${what}${detail ? ': ' + detail : ''}`);
  }
};

const haveApt = spawnSync('apt-get', ['--version']).status === 0;
for (const c of cases) {
  const dir = fixture(c.files);
  try {
    const out = path.join(dir, 'apt');
    const entries = write(path.join(dir, 'etc'), out, os.userInfo().username);
    const got = Object.fromEntries(entries.map((e) => [`${e.uri} ${e.suite}`, [e.components.join(' '), e.signedBy]]));
    check(`${c.name}: the deb-src entries`, JSON.stringify(got) === JSON.stringify(c.want), JSON.stringify(got));
    check(`${c.name}: the lists are the folder's own`,
          fs.readFileSync(path.join(out, 'apt.conf'), 'utf8').includes(`Dir::State::lists "${out}/lists/"`));
    if (haveApt) {
      const apt = aptUris(path.join(out, 'apt.conf'));
      const sources = (apt.out.match(/_source_Sources/g) || []).length;
      const components = Object.values(c.want).reduce((n, [cs]) => n + cs.split(' ').length, 0);
      check(`${c.name}: apt reads the configuration`, apt.ok && sources === components,
            `${sources} source indexes; ${apt.err.trim()}`);
    }
    // Written again unchanged, the lists fetched stay good; changed, an update is due.
    fs.writeFileSync(path.join(out, 'updated'), '');
    write(path.join(dir, 'etc'), out, os.userInfo().username);
    check(`${c.name}: unchanged entries keep the lists`, fs.existsSync(path.join(out, 'updated')));
    fs.appendFileSync(path.join(dir, 'etc', 'sources.list'), 'deb http://deb.debian.org/debian trixie main\n');
    write(path.join(dir, 'etc'), out, os.userInfo().username);
    check(`${c.name}: changed entries ask for an update`, !fs.existsSync(path.join(out, 'updated')));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Outside a git checkout (an unpacked source archive) the format check lists the C++ files itself,
// leaving out the build folder.
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-tree-'));
  try {
    for (const f of ['app/main.cpp', 'platform/core/engine.h', 'build/web-cmake/unity_0_cxx.cxx', 'build/release/x.cpp', 'README.md'])
      fs.mkdirSync(path.dirname(path.join(dir, f)), { recursive: true }), fs.writeFileSync(path.join(dir, f), '');
    const fn = execFileSync('sed', ['-n', '/^cxx_files() {/,/^}/p', path.join(root, 'wriggle.sh')], { encoding: 'utf8' });
    const listed = execFileSync('bash', ['-c', `${fn}\ncd "$1" && cxx_files | tr '\\0' '\\n' | sort`, 'cxx', dir],
                                { encoding: 'utf8', env: { ...process.env, GIT_CEILING_DIRECTORIES: path.dirname(dir) } });
    check('C++ files outside a checkout', listed === 'app/main.cpp\nplatform/core/engine.h\n', JSON.stringify(listed));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

console.log(`setup: ${failed ? 0 : 1} passed, ${failed ? 1 : 0} failed`);
process.exit(failed ? 1 : 0);
