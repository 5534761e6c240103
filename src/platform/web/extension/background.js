'use strict';
// The extension's background (Chromium's service worker, Firefox's
// background page; the same script in both, loaded after fuzeki.js and
// playback.js). It handles the toolbar button, runs the converter for the
// run in a tab (content.js), and writes the record to the clipboard.
//
// It keeps nothing between messages: a service worker is stopped after 30
// seconds without an event, while a user may take minutes over a question.
// The run's state lives in the tab; every message carries what it needs.

// What goes into the tab, in order: the playback and the boxes (shared with
// the browser page), the boxes' style, the pieces and the run.
const CONTENT_FILES = ['playback.js', 'boxes.js', 'box_style.js', 'pieces.js', 'content.js'];

const moduleReady = createFuzeki().then(function (module) {
  module._fuzeki_prepare();
  return module;
});

function describe(error) {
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

// The toolbar button's handler, on the global scope so that tests (which
// cannot click the toolbar) call it too. Starts the run in `tab` and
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
const arriving = new FuzekiPieces.Collector();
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
  const run = FuzekiPlayback.runModule(module, input, message.answer, message.refusal, () => null);
  records.delete(message.run);
  const events = run.events.map(function (event) {
    if (event.kind !== 'record') return event;
    records.set(message.run, event.text);
    return { kind: 'record', length: event.text.length };
  });
  return { answer: run.answer, events };
}

function giveRecordPiece(message) {
  const text = records.get(message.run);
  if (text === undefined) return { missing: true };
  const { PIECE_CHARACTERS } = FuzekiPieces;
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
  const text = records.get(message.run);
  if (text === undefined) return { missing: true };
  return { problem: await writeClipboard(text) };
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
