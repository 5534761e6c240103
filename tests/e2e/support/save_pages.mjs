// Saves game pages the ways Debian's chromium can be asked to: each page is
// served to it from 127.0.0.1 with its charset, then written back as its DOM
// serialised (the doctype, the "saved from" line Chromium's complete save
// writes, document.documentElement.outerHTML) in the page's own encoding and
// in UTF-8, and as a single-file snapshot (Page.captureSnapshot, format
// mhtml). Never a downloaded browser.
//
//   node save_pages.mjs OUT PAGE...
// writes OUT/NAME.dom.html, OUT/NAME.dom-utf8.html and OUT/NAME.snapshot.mhtml
// for each PAGE named NAME.html.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { chromium } from 'playwright-core';

const CHROMIUM = process.env.FUZEKI_CHROMIUM || '/usr/bin/chromium';
const TIMEOUT = 30000;

// The charset a page declares in its meta, Shift_JIS when it names none.
export function declaredCharset(bytes) {
  const found = /charset=["']?([A-Za-z0-9_-]+)/i.exec(bytes.toString('latin1'));
  return found ? found[1] : 'Shift_JIS';
}

function isUtf8(charset) {
  return /^utf-?8$/i.test(charset);
}

// `text` in CP932, through Python's codec (node has no encoder for it).
function toCp932(text) {
  return execFileSync(
    'python3',
    ['-c', 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode("utf-8").encode("cp932"))'],
    { input: Buffer.from(text, 'utf8') }
  );
}

// Serves each of `pages` under its own name.
function serve(pages) {
  const byName = new Map(pages.map((page) => [`/${path.basename(page)}`, page]));
  const server = http.createServer((request, response) => {
    const page = byName.get(request.url);
    if (!page) {
      response.writeHead(404);
      response.end();
      return;
    }
    const bytes = fs.readFileSync(page);
    response.writeHead(200, { 'Content-Type': `text/html; charset=${declaredCharset(bytes)}`, 'Cache-Control': 'no-store' });
    response.end(bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// What the page holds now, as Chromium's complete save writes it.
function serialise() {
  const type = document.doctype;
  let doctype = '';
  if (type) {
    doctype = `<!DOCTYPE ${type.name}`;
    if (type.publicId) doctype += ` PUBLIC "${type.publicId}"`;
    if (type.systemId) doctype += `${type.publicId ? '' : ' SYSTEM'} "${type.systemId}"`;
    doctype += '>\n';
  }
  const url = location.href;
  const savedFrom = `<!-- saved from url=(${String(url.length).padStart(4, '0')})${url} -->\n`;
  return doctype + savedFrom + document.documentElement.outerHTML;
}

// Saves every page of `pages` into `out`; resolves with the files written,
// by page: { dom, domUtf8, snapshot }.
export async function savePages(out, pages) {
  fs.mkdirSync(out, { recursive: true });
  const args = ['--disable-gpu', '--disable-quic'];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const server = await serve(pages);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args });
  const saved = {};
  try {
    const context = await browser.newContext();
    for (const page of pages) {
      const name = path.basename(page).replace(/\.html?$/i, '');
      const tab = await context.newPage();
      await tab.goto(`http://127.0.0.1:${server.address().port}/${path.basename(page)}`, { waitUntil: 'load', timeout: TIMEOUT });
      const dom = await tab.evaluate(serialise);
      const files = {
        dom: path.join(out, `${name}.dom.html`),
        domUtf8: path.join(out, `${name}.dom-utf8.html`),
        snapshot: path.join(out, `${name}.snapshot.mhtml`),
      };
      fs.writeFileSync(files.domUtf8, dom, 'utf8');
      fs.writeFileSync(files.dom, isUtf8(declaredCharset(fs.readFileSync(page))) ? Buffer.from(dom, 'utf8') : toCp932(dom));
      const cdp = await context.newCDPSession(tab);
      const { data } = await cdp.send('Page.captureSnapshot', { format: 'mhtml' });
      fs.writeFileSync(files.snapshot, data, 'utf8');
      await tab.close();
      saved[page] = files;
    }
  } finally {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  }
  return saved;
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [out, ...pages] = process.argv.slice(2);
  if (!out || pages.length === 0) {
    console.error('usage: node save_pages.mjs OUT PAGE...');
    process.exit(2);
  }
  await savePages(out, pages);
}
