// The page around the module: it takes the user's file, runs the converter
// on it and plays back what the run did (playback.js), with <dialog> boxes
// (boxes.js) and the clipboard; after a run that copied the record, the game
// view (view.js) shows the game.
import { element, showBox } from './boxes.js';
import { clipboardFailure, writeInClick } from './clipboard.js';
import { loadCore } from './core.js';
import { STOP, play as playBack, runModule } from './playback.js';
import { recordName, recordText, shownPart } from './record_text.js';
import { showGame } from './view.js';

const LARGE_PAGE = 4 << 20; // bytes
// What a playback ends with when a newer conversion has taken over.
const SUPERSEDED = STOP;

const fileInput = document.getElementById('file');
const statusLine = document.getElementById('status');
const reasonLine = document.getElementById('reason');
const result = document.getElementById('result');
const resultNote = document.getElementById('result-note');
const recordArea = document.getElementById('record');
const copyButton = document.getElementById('copy');
const downloadButton = document.getElementById('download');
const overlay = document.getElementById('drop-overlay');
const gameArea = document.getElementById('game');

const moduleReady = loadCore();

let generation = 0; // counts conversions; a newer one ends a waiting one
let busy = false; // reading, running or showing a box
let waitingCopy = null; // { cancel } while the コピー button waits for a click
let downloadUrl = null;

// What the page is doing, on <body data-state>, for scripts that drive it:
// loading, ready, busy (reading, running or showing a box), waiting (for a
// click on コピー) or broken (the module could not be loaded).
function setState(state) {
  document.body.dataset.state = state;
}

function setStatus(text) {
  statusLine.textContent = text;
}

function showReason(text) {
  reasonLine.textContent = text;
  reasonLine.hidden = false;
}

function resetView() {
  setStatus('');
  reasonLine.hidden = true;
  reasonLine.textContent = '';
  result.hidden = true;
  recordArea.replaceChildren();
  copyButton.hidden = true;
  copyButton.onclick = null;
  downloadButton.onclick = null;
  gameArea.replaceChildren();
  gameArea.hidden = true;
  if (downloadUrl) {
    URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
  }
}

// Why the record reaches the clipboard only through the コピー button, or
// null when it may be written at once. Browsers offer navigator.clipboard
// only to pages from https, localhost or a file on disk; elsewhere the
// button writes it with the copy command.
function clipboardProblem() {
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') return null;
  if (!window.isSecureContext) {
    const name = decodeURIComponent(location.pathname.slice(location.pathname.lastIndexOf('/') + 1)) || 'このページ';
    return 'このページは暗号化されていない http で開かれているため、棋譜は「コピー」を押したときにだけクリップボードに書き込めます。' +
        `${name} を保存してファイルとして開くか、https のサーバーから開くと、変換のあとすぐにコピーされます。`;
  }
  return 'このブラウザーでは、ページから直接クリップボードに書き込めません (navigator.clipboard がありません)。棋譜は「コピー」を押したときに書き込みます。';
}

const NOTE_COPIED = 'クリップボードにコピーした棋譜です。ファイルとして保存することもできます。';
const NOTE_WAITING =
  'このブラウザーでは、ボタンを押したときにしかクリップボードに書き込めません。「コピー」を押してください。';
const NOTE_NOT_COPIED = 'クリップボードには書き込めませんでした。棋譜はファイルとして保存できます。';

// The record in the page: to read, to download as CP932 bytes, and, while
// it waits for a click, with the コピー button.
function showRecord(record, note) {
  const { shown, whole } = shownPart(record.text);
  if (!whole) note += '長い棋譜のため、ここには初めの部分だけを表示しています。';
  recordArea.replaceChildren(recordText(shown));
  const name = recordName(record.pageName);
  downloadButton.textContent = `${name} を保存`;
  downloadButton.onclick = function () {
    if (!downloadUrl) downloadUrl = URL.createObjectURL(new Blob([record.bytes], { type: 'text/plain;charset=shift_jis' }));
    const link = element('a', { href: downloadUrl, download: name });
    document.body.append(link);
    link.click();
    link.remove();
  };
  copyButton.hidden = note !== NOTE_WAITING;
  resultNote.textContent = note;
  result.hidden = false;
}

// Resolves with null once the record is on the clipboard, with the reason
// when it cannot be, or with SUPERSEDED. Either way the record stays in
// the page, to be saved as a file.
async function deliver(record, token) {
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(record.text);
      showRecord(record, NOTE_COPIED);
      return null;
    } catch (error) {
      // Safari and Firefox write the clipboard only right after a user
      // action, and a drop is none; they refuse with NotAllowedError.
      if (!error || error.name !== 'NotAllowedError') {
        showRecord(record, NOTE_NOT_COPIED);
        return clipboardFailure(error);
      }
    }
  }
  if (token !== generation) return SUPERSEDED;
  showRecord(record, NOTE_WAITING);
  busy = false;
  setState('waiting');
  const outcome = await new Promise(function (resolve) {
    waitingCopy = {
      cancel: function () {
        resolve(SUPERSEDED);
      },
    };
    copyButton.onclick = function () {
      waitingCopy = null;
      copyButton.onclick = null;
      busy = true;
      setState('busy');
      // Within the click itself: some browsers accept the write only there.
      resolve(writeInClick(record.text));
    };
    copyButton.focus();
  });
  if (outcome !== SUPERSEDED) showRecord(record, outcome === null ? NOTE_COPIED : NOTE_NOT_COPIED);
  return outcome;
}

async function play(module, input, token) {
  // A large page takes a while: say so, and let the browser show it before
  // the run holds the page.
  if (input.pages.some((page) => page && page.length > LARGE_PAGE)) {
    setStatus('変換しています…');
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  }
  // The record can always be delivered: at the worst through the コピー
  // button.
  const delivered = await playBack(
    function (answer, refusal) {
      const run = runModule(module, input, answer, refusal, () => null);
      setStatus('');
      return run;
    },
    {
      showReason,
      showBox: (text, flags) => showBox(text, flags),
      deliver: (record) => deliver(record, token),
    }
  );
  if (delivered && token === generation) {
    gameArea.hidden = false;
    showGame(gameArea, delivered, { recordBytes: () => Promise.resolve(delivered.bytes) });
  }
}

// The run opens a page only when it was given exactly one file, so only
// then is a file read.
async function readFiles(files) {
  const input = { names: files.map((file) => file.name), pages: files.map(() => null) };
  if (files.length === 1) {
    setStatus('読み込んでいます…');
    try {
      input.pages[0] = new Uint8Array(await files[0].arrayBuffer());
    } catch (error) {
      input.pages[0] = null; // the run reports it as a file it cannot open
    }
  }
  return input;
}

// Files given while a run is busy wait for it to end (the newest only):
// a script may give the next file as soon as the last box has closed.
let queued = null;

async function convert(files) {
  if (busy) {
    queued = files;
    return;
  }
  busy = true;
  setState('busy');
  const token = ++generation;
  if (waitingCopy) {
    waitingCopy.cancel();
    waitingCopy = null;
  }
  resetView();
  try {
    const module = await moduleReady;
    const input = await readFiles(files);
    await play(module, input, token);
  } catch (error) {
    setStatus('');
    showReason(`ページの処理でエラーが起きました: ${error && error.message ? error.message : error}`);
  } finally {
    // The same file can be chosen again.
    fileInput.value = '';
    if (token === generation) {
      busy = false;
      const next = queued;
      queued = null;
      if (next) {
        convert(next);
      } else {
        setState('ready');
      }
    }
  }
}

fileInput.addEventListener('change', function () {
  const files = Array.from(fileInput.files || []);
  fileInput.value = '';
  if (files.length > 0) convert(files);
});

// The whole page takes a drop of files.
let dragDepth = 0;
function carriesFiles(event) {
  return !!event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
}
document.addEventListener('dragenter', function (event) {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth += 1;
  overlay.hidden = busy;
});
document.addEventListener('dragover', function (event) {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = busy ? 'none' : 'copy';
});
document.addEventListener('dragleave', function (event) {
  if (!carriesFiles(event)) return;
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) overlay.hidden = true;
});
document.addEventListener('drop', function (event) {
  if (!carriesFiles(event)) return;
  // Never let the browser open the dropped file in place of this page.
  event.preventDefault();
  dragDepth = 0;
  overlay.hidden = true;
  convert(Array.from(event.dataTransfer.files));
});

moduleReady.then(
  function () {
    fileInput.disabled = false;
    setStatus('');
    setState('ready');
    const problem = clipboardProblem();
    if (problem) showReason(problem);
  },
  function (error) {
    setStatus('');
    showReason(`このブラウザーでは Fuzeki を動かせません (WebAssembly を読み込めませんでした: ${error})。`);
    setState('broken');
  }
);
