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
// the browser page), the boxes' style and the run.
const CONTENT_FILES = ['playback.js', 'boxes.js', 'box_style.js', 'content.js'];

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

// Where no script can run in the tab, the run happens in a small window of
// the extension's own (a tab where there are no windows: Firefox for
// Android), with the failure box and the reason.
async function showInOwnWindow(name, problem) {
  const url = chrome.runtime.getURL('message.html') + '#' + encodeURIComponent(JSON.stringify({ name, problem }));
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
    await showInOwnWindow(tab.url || tab.title || '', unreachableReason(tab));
    return 'unreachable';
  }
  return injections && injections[0] ? injections[0].result : 'started';
}
chrome.action.onClicked.addListener(convertTab);

// The bytes travel as base64: Chromium passes messages as JSON.
function fromBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// One run for a tab: `message` holds the page's name and either its bytes
// or why it could not be read, the answer and the refusal. Gives the run's
// events without the record's bytes, which the tab has no use for.
async function runForTab(message) {
  const module = await moduleReady;
  const page = message.problem ? { problem: message.problem } : fromBase64(message.page);
  const input = { names: [message.name], pages: [page] };
  const run = FuzekiPlayback.runModule(module, input, message.answer, message.refusal, () => null);
  return {
    answer: run.answer,
    events: run.events.map((event) => (event.kind === 'record' ? { kind: 'record', text: event.text } : event)),
  };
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

chrome.runtime.onMessage.addListener(function (message, sender, sendResponse) {
  if (!sender.tab) return false; // from the extension's own documents
  if (message.type === 'fuzeki-run') {
    runForTab(message).then(sendResponse, (error) => sendResponse({ error: describe(error) }));
    return true;
  }
  if (message.type === 'fuzeki-write') {
    writeClipboard(message.text).then((problem) => sendResponse({ problem }));
    return true;
  }
  return false;
});
