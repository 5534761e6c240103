// What npm installs for the browser tests runs on Debian 12's own node and
// npm: every package that package-lock.json pins accepts node 18.20.4, and
// npm 9.2 reads the lock (node only).
//
//   node --test tests/platform/web/lock_engines.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const semver = createRequire(path.join(SOURCE, 'package.json'))('semver');
const DEBIAN_NODE = '18.20.4';

const lock = JSON.parse(fs.readFileSync(path.join(SOURCE, 'package-lock.json'), 'utf8'));
const manifest = JSON.parse(fs.readFileSync(path.join(SOURCE, 'package.json'), 'utf8'));

it(`every package of the lock accepts node ${DEBIAN_NODE}`, () => {
  const refusing = Object.entries(lock.packages)
    .filter(([where, entry]) => where !== '' && typeof entry.engines?.node === 'string')
    .filter(([, entry]) => !semver.satisfies(DEBIAN_NODE, entry.engines.node))
    .map(([where, entry]) => `${where.replace(/^node_modules\//, '')}@${entry.version}: node ${entry.engines.node}`);
  assert.deepEqual(refusing, []);
  assert.ok(semver.satisfies(DEBIAN_NODE, manifest.engines.node), manifest.engines.node);
});

it('the lock is one npm 9 reads, and pins what package.json names exactly', () => {
  assert.ok(lock.lockfileVersion >= 2 && lock.lockfileVersion <= 3, `lockfileVersion ${lock.lockfileVersion}`);
  for (const [name, version] of Object.entries({ ...manifest.dependencies, ...manifest.devDependencies })) {
    assert.ok(semver.valid(version), `${name} ${version} is pinned exactly`);
    assert.equal(lock.packages[`node_modules/${name}`]?.version, version, name);
  }
});
