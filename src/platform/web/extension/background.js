// The extension's background (Chromium's service worker, whose entry is
// service_worker.js, and Firefox's background page, this module alone). It
// handles the toolbar button, runs the converter for the run in a tab
// (content.js), and writes the record to the clipboard.
//
// It keeps nothing between messages: a service worker is stopped after 30
// seconds without an event, while a user may take minutes over a question.
// The run's state lives in the tab; every message carries what it needs.

import { loadCore } from '../core.js';
import { runModule } from '../playback.js';
import { Collector, PIECE_BYTES, PIECE_CHARACTERS, toBase64 } from './pieces.js';

// What goes into the tab: the run, with everything it imports.
const CONTENT_FILES = ['content.js'];

const moduleReady = loadCore();

// The runs of the module, through this object so that a test can put a run
// of its own in its place.
const runs = { runModule };

export function describe(error) {
  return error && error.message ? error.message : String(error);
}

// Why a script cannot run in the tab, for the user: what to do about it.
function unreachableReason(tab) {
  const url = tab.url || '';
  if (url.startsWith('about:blank')) return chrome.i18n.getMessage('noPage');
  if (url.startsWith('file:')) {
    return (
      'ファイルとして開いたページを読むには、ブラウザーの拡張機能の管理画面で Fuzeki の「ファイルの URL へのアクセスを許可する」をオンにしてから、' +
      'もう一度 Fuzeki のボタンを押してください。'
    );
  }
  return (
    `このタブのページ${url ? ` (${url})` : ''}には、ブラウザーが拡張機能を入れません (ブラウザー自身のページや拡張機能のストアなど)。` +
    '対局ページのタブを開いてから、もう一度 Fuzeki のボタンを押してください。'
  );
}

// Where no script can run in the tab, or the page broke the run there, the
// run ends in a small window of the extension's own (a tab where there are
// no windows: Firefox for Android). `shown` is {name, problem}: the run over
// a page that could not be read, with its failure box and the reason; or
// {box: {text, flags, note}}: the box the page took away once the record
// was on the clipboard.
async function showInOwnWindow(shown) {
  const url = chrome.runtime.getURL('message.html') + '#' + encodeURIComponent(JSON.stringify(shown));
  if (chrome.windows && chrome.windows.create) {
    await chrome.windows.create({ url, type: 'popup', width: 480, height: 320 });
  } else {
    await chrome.tabs.create({ url });
  }
}

// The toolbar button's handler (on the global scope for tests, which cannot
// click the toolbar; see the end). Starts the run in `tab` and
// resolves once it has started: 'started', 'busy' when a run is already open
// there (nothing new starts), or 'unreachable' when no script can run in the
// tab and the extension's own window tells so.
async function convertTab(tab) {
  let injections;
  try {
    injections = await chrome.scripting.executeScript({ target: { tabId: tab.id }, files: CONTENT_FILES });
  } catch (error) {
    await showInOwnWindow({ name: tab.url || tab.title || '', problem: unreachableReason(tab) });
    return 'unreachable';
  }
  return injections && injections[0] ? injections[0].result : 'started';
}
chrome.action.onClicked.addListener(convertTab);

// What the runs in the tabs sent and have not ended, by run: the pages
// (Uint8Arrays), the records of their last runs (texts) and the pages still
// arriving in pieces. A new run in a tab drops what its earlier one left.
// All of it goes when the service worker is stopped; a run then sends its
// page again.
const pages = new Map();
const records = new Map();
const arriving = new Collector();
const runOfTab = new Map();

function forgetRun(run) {
  pages.delete(run);
  records.delete(run);
  arriving.delete(`page ${run}`);
}

function takePagePiece(message, tab) {
  if (message.index === 0) {
    const earlier = runOfTab.get(tab.id);
    if (earlier !== undefined && earlier !== message.run) forgetRun(earlier);
    runOfTab.set(tab.id, message.run);
    pages.delete(message.run);
  }
  const page = arriving.add(`page ${message.run}`, message);
  if (page) pages.set(message.run, page);
  return {};
}

// One run for a tab: `message` holds the run, the page's name and why the
// page could not be read (or null: the page is here), the answer and the
// refusal. Gives the run's events; a record's text stays here, for this
// script to write (writeRunRecord) or the tab to take (giveRecordPiece),
// and the tab has no use for its bytes. Gives {missing: true} when the page
// is not here (any more).
async function runForTab(message) {
  const module = await moduleReady;
  const page = message.problem ? { problem: message.problem } : pages.get(message.run);
  if (!page) return { missing: true };
  const input = { names: [message.name], pages: [page] };
  const run = runs.runModule(module, input, message.answer, message.refusal, () => null);
  records.delete(message.run);
  const events = run.events.map(function (event) {
    if (event.kind !== 'record') return event;
    records.set(message.run, { text: event.text, bytes: event.bytes });
    return { kind: 'record', length: event.text.length };
  });
  return { answer: run.answer, events };
}

// A piece of the record's text, or with message.bytes of its CP932 bytes
// (in base64), for the tab's view to save.
function giveRecordPiece(message) {
  const record = records.get(message.run);
  if (record === undefined) return { missing: true };
  if (message.bytes) {
    const count = Math.max(1, Math.ceil(record.bytes.length / PIECE_BYTES));
    return { count, piece: toBase64(record.bytes.subarray(message.index * PIECE_BYTES, (message.index + 1) * PIECE_BYTES)) };
  }
  const { text } = record;
  const count = Math.max(1, Math.ceil(text.length / PIECE_CHARACTERS));
  return { count, piece: text.slice(message.index * PIECE_CHARACTERS, (message.index + 1) * PIECE_CHARACTERS) };
}

// Writes the record to the clipboard, or throws why not. It must work after
// a click on the toolbar, when the tab has neither the focus nor a user
// action of its own, and a tab's navigator.clipboard refuses. Firefox's
// background page may write with the clipboardWrite permission at any time;
// Chromium's entry (service_worker.js) puts its own way here, for a service
// worker has no clipboard.
let writeRecord = (text) => navigator.clipboard.writeText(text);
export function useWriter(write) {
  writeRecord = write;
}

// Resolves with null once the record is on the clipboard, else with why not.
async function writeClipboard(text) {
  try {
    await writeRecord(text);
    return null;
  } catch (error) {
    return `クリップボードに書き込めませんでした (${describe(error)})。`;
  }
}

// Writes the record of the tab's last run.
async function writeRunRecord(message) {
  const record = records.get(message.run);
  if (record === undefined) return { missing: true };
  return { problem: await writeClipboard(record.text) };
}

// What a run in a tab asks for, by the message's type.
const TAB_REQUESTS = {
  'fuzeki-page': takePagePiece,
  'fuzeki-run': runForTab,
  'fuzeki-record': giveRecordPiece,
  'fuzeki-write': writeRunRecord,
  'fuzeki-broken': (message) => showInOwnWindow(message.shown).then(() => ({})),
  'fuzeki-end': function (message) {
    forgetRun(message.run);
    return {};
  },
};

// A RangeError is the browser refusing memory (for the page, the module or
// the record): the run's page was too large for it, which the tab says.
chrome.runtime.onMessage.addListener(function (message, sender, sendResponse) {
  if (!sender.tab) return false; // from the extension's own documents
  const handle = TAB_REQUESTS[message.type];
  if (!handle) return false;
  Promise.resolve()
    .then(() => handle(message, sender.tab))
    .then(sendResponse, function (error) {
      if (error instanceof RangeError && message.run !== undefined) forgetRun(message.run);
      sendResponse({ error: describe(error), tooLarge: error instanceof RangeError });
    });
  return true;
});

// For tests, which can reach neither the toolbar nor a module's scope: the
// handler, the runs' state and the runs.
Object.assign(globalThis, { convertTab, pages, records, FuzekiPlayback: runs });
