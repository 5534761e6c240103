// The browser edition's speed, in two parts:
//
// 1. The WebAssembly module in node (build/web/fuzeki.js, the very module the
//    page carries) converts the benchmark pages of 1 and 10 MB, each measured
//    against the native program's RunMain on the same page in the same run
//    (fuzeki_native_run: the Linux conversion, the page in memory). Each side
//    ends with the record in the form its clipboard takes: the native one in
//    UTF-8 for the clipboard tool, the module in UTF-16 units handed to its
//    host. Both are the fastest of several rounds in CPU time, and each
//    round's record must equal the native one byte for byte. Target: within
//    3x. A second figure adds what the page does next, making the string of
//    the record that the clipboard is written with.
// 2. fuzeki.html in headless chromium: the time from dropping the example page
//    to its question being shown. Target: within 100 ms.
//
//   node bench/web/web_bench.mjs [BUILD_DIR [HOST_BUILD_DIR]]
//
// BUILD_DIR is a build of the web preset (default build/web); HOST_BUILD_DIR
// the native build whose host/ folder holds the native programs, the one the
// web build's tests use (default build/web-host). The pages are written to a
// temporary folder and removed.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { launchChromium } from '../../tests/platform/web/chromium.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.argv[2] || path.join(SOURCE, 'build/web'));
const HOST = path.join(path.resolve(process.argv[3] || path.join(SOURCE, 'build/web-host')), 'host');
const MB = 1000 * 1000;
const PAGES = [
  ['positions', 1 * MB],
  ['positions', 10 * MB],
  ['comments', 1 * MB],
  ['comments', 10 * MB],
];
const REPETITIONS = 3; // of native and module in turn; the fastest of all counts
const TARGET_RATIO = 3;
const QUESTION_TARGET_MS = 100;
const DROPS = 15;

const run = promisify(execFile);
const ID_YES = 6;

function roundsFor(bytes) {
  return bytes >= 10 * MB ? 10 : 40;
}

function cpuMs() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

// The module with a host that answers the question with はい and keeps the
// record; the same factory the page calls.
async function loadModule() {
  const createFuzeki = createRequire(import.meta.url)(path.join(BUILD, 'fuzeki.js'));
  const module = await createFuzeki();
  module._fuzeki_prepare();
  return module;
}

// `asString`: the host makes the string of the record, as the page does.
function convertInModule(module, page, asString) {
  const utf16 = new TextDecoder('utf-16le');
  let record = null;
  module.fuzekiHost = {
    argumentCount: () => 1,
    argument: () => 'page.html',
    pageSize: () => page.length,
    readPage: (index, offset, size) => page.subarray(offset, offset + size),
    deliveryProblem: () => null,
    showBox: (text, flags) => (flags & 0x04 ? ID_YES : 1),
    deliver: (units, bytes) => {
      if (asString) utf16.decode(units);
      record = bytes;
      return null;
    },
    failureReason: () => {},
  };
  const start = cpuMs();
  const exitCode = module._fuzeki_run();
  const ms = cpuMs() - start;
  if (exitCode !== 0 || record === null) throw new Error('the module did not convert the page');
  return { ms, record };
}

async function convertNatively(file, rounds, recordFile) {
  const { stdout } = await run(path.join(HOST, 'fuzeki_native_run'), ['--answer', 'yes', '--rounds', String(rounds), '--record', recordFile, file], {
    maxBuffer: 256 << 20,
  });
  const result = JSON.parse(stdout);
  if (result.exitCode !== 0) throw new Error('the native program did not convert the page');
  return result.bestMs;
}

async function benchmarkModule(temp) {
  const module = await loadModule();
  const rows = [];
  for (const [shape, bytes] of PAGES) {
    const file = path.join(temp, `${shape}-${bytes}.html`);
    await run(path.join(HOST, 'fuzeki_make_page'), [shape, String(bytes), file]);
    const page = new Uint8Array(fs.readFileSync(file));
    const recordFile = path.join(temp, 'native.kif');
    const rounds = roundsFor(bytes);
    let native = Infinity;
    let web = Infinity;
    let withString = Infinity;
    let identical = true;
    convertInModule(module, page, true); // the first run compiles and grows memory
    for (let repetition = 0; repetition < REPETITIONS; ++repetition) {
      native = Math.min(native, await convertNatively(file, rounds, recordFile));
      const expected = fs.readFileSync(recordFile);
      for (let round = 0; round < rounds; ++round) {
        for (const asString of [false, true]) {
          const { ms, record } = convertInModule(module, page, asString);
          if (asString) withString = Math.min(withString, ms);
          else web = Math.min(web, ms);
          identical &&= Buffer.compare(Buffer.from(record), expected) === 0;
        }
      }
    }
    rows.push({ shape, pageMB: page.length / MB, nativeMs: native, webMs: web, withStringMs: withString, identical });
    fs.rmSync(file);
  }
  return rows;
}

// Milliseconds from the drop to the question's showModal, measured in the page.
async function benchmarkQuestion() {
  const example = fs.readFileSync(path.join(SOURCE, 'examples/game.html')).toString('base64');
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
    await context.addInitScript(() => {
      window.fuzekiTimes = [];
      window.addEventListener('drop', () => (window.fuzekiDropped = performance.now()), true);
      const showModal = HTMLDialogElement.prototype.showModal;
      HTMLDialogElement.prototype.showModal = function () {
        window.fuzekiTimes.push(performance.now() - window.fuzekiDropped);
        return showModal.call(this);
      };
    });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(BUILD, 'fuzeki.html')).href);
    await page.waitForSelector('body[data-state="ready"]');
    for (let drop = 0; drop < DROPS; ++drop) {
      await page.evaluate((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], 'game.html'));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, example);
      await page.locator('dialog[open]').getByRole('button', { name: 'いいえ' }).click();
      await page.locator('dialog[open]').getByRole('button', { name: 'OK' }).click();
      await page.waitForSelector('body[data-state="ready"]');
    }
    // Every other box is the confirmation: the questions are the even ones.
    return (await page.evaluate(() => window.fuzekiTimes)).filter((_, i) => i % 2 === 0);
  } finally {
    await browser.close();
  }
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-web-bench-'));
let missed = 0;
try {
  console.log(`module ${path.join(BUILD, 'fuzeki.js')} in node ${process.version}, against the native RunMain`);
  console.log('shape        page MB  native ms     web ms  web/native   +string ms  ratio  record');
  for (const row of await benchmarkModule(temp)) {
    const ratio = row.webMs / row.nativeMs;
    const met = ratio <= TARGET_RATIO;
    if (!met || !row.identical) ++missed;
    console.log(
      `${row.shape.padEnd(12)} ${row.pageMB.toFixed(1).padStart(7)} ${row.nativeMs.toFixed(1).padStart(10)} ` +
        `${row.webMs.toFixed(1).padStart(10)} ${ratio.toFixed(2).padStart(11)} ` +
        `${row.withStringMs.toFixed(1).padStart(12)} ${(row.withStringMs / row.nativeMs).toFixed(2).padStart(6)}  ` +
        `${row.identical ? 'identical' : 'DIFFERENT'}  (target <= ${TARGET_RATIO}: ${met ? 'met' : 'MISSED'})`
    );
  }
  const times = (await benchmarkQuestion()).sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const worst = times[times.length - 1];
  const met = median <= QUESTION_TARGET_MS;
  if (!met) ++missed;
  console.log(
    `\nexample page, drop to question in chromium (${times.length} drops): median ${median.toFixed(1)} ms, ` +
      `slowest ${worst.toFixed(1)} ms (target <= ${QUESTION_TARGET_MS}: ${met ? 'met' : 'MISSED'})`
  );
  console.log(missed === 0 ? 'all targets met' : 'some targets MISSED');
} finally {
  fs.rmSync(temp, { recursive: true, force: true });
}
process.exitCode = missed === 0 ? 0 : 1;
