// Bundles the web layer's ES modules with esbuild (as package-lock.json pins
// it) into the classic scripts the page and the extension load, one script
// an entry, each holding every module it imports:
//
//   node bundle.mjs --core=fuzeki.js --constants=message_box.js --out=DIR
//     [--value=NAME] [--notice=PACKAGE_FOLDER] entry.js...
//
// Two imports are files of the build tree: "fuzeki-core", the module as
// emscripten writes it (a factory, for the loader in core.js), and
// "fuzeki-message-box", the box flags written from common/message_box.h. A
// .css import is the style sheet's text. With --value, an entry's export
// NAME is the script's value (what executeScript gives for an injected
// file). With --notice, the licence of the npm package in that folder (its
// name, version and LICENSE) opens every script as a comment. Every script is checked for what would end its <script> element
// when the page inlines it.
import fs from 'node:fs';
import path from 'node:path';

import * as esbuild from 'esbuild';

const options = {};
const entries = [];
for (const argument of process.argv.slice(2)) {
  const option = /^--(\w+)=(.*)$/.exec(argument);
  if (option) options[option[1]] = option[2];
  else entries.push(argument);
}
for (const needed of ['core', 'constants', 'out']) {
  if (!options[needed]) throw new Error(`give --${needed}=...`);
}

const buildTreeFiles = {
  name: 'build-tree-files',
  setup(build) {
    const files = { 'fuzeki-core': options.core, 'fuzeki-message-box': options.constants };
    build.onResolve({ filter: /^fuzeki-(core|message-box)$/ }, (args) => ({ path: path.resolve(files[args.path]) }));
  },
};

let notice = null;
if (options.notice) {
  const { name, version, license } = JSON.parse(fs.readFileSync(path.join(options.notice, 'package.json'), 'utf8'));
  const text = fs.readFileSync(path.join(options.notice, 'LICENSE'), 'utf8').replaceAll('*/', '* /');
  notice = `/*! ${name} ${version} (${license}), bundled in this script:\n\n${text.trimEnd()}\n*/`;
}

for (const entry of entries) {
  const name = path.basename(entry);
  const outfile = path.join(options.out, name);
  await esbuild.build({
    entryPoints: [entry],
    outfile,
    bundle: true,
    format: 'iife',
    target: ['chrome109', 'firefox140', 'safari16'],
    charset: 'utf8',
    legalComments: 'eof',
    loader: { '.css': 'text' },
    // The module's node paths, never taken in a browser.
    external: ['fs', 'path'],
    plugins: [buildTreeFiles],
    logLevel: 'warning',
    ...(notice ? { banner: { js: notice } } : {}),
    ...(options.value ? { globalName: 'fuzekiScript', footer: { js: `fuzekiScript.${options.value};` } } : {}),
  });
  const lower = fs.readFileSync(outfile, 'utf8').toLowerCase();
  for (const marker of ['</script', '<!--']) {
    if (lower.includes(marker)) throw new Error(`${outfile} holds "${marker}", which would end its <script> element`);
  }
}
