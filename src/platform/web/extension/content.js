// The run in the tab, injected by the toolbar button. It reads the page as
// the server sends it, has the background convert it and plays the run back
// in the page: the boxes as modal <dialog>s in the open shadow root of one
// element it adds, then, once the record is on the clipboard, the game view
// (view.js) there, until it is closed; the element goes then. The run's state lives here, not
// in the background, which may be stopped while a box waits for an answer.
// The page may take the element or a box away: then the run ends, in the
// extension's own window (see message.js).
//
// Its value (the export `outcome`) is what the button's handler resolves
// with: 'started', or 'busy' when a run is open in this page already
// (nothing new starts).
import BOX_STYLE from '../boxes.css';
import { element, showBox } from '../boxes.js';
import { writeInClick } from '../clipboard.js';
import { play as playBack } from '../playback.js';
import { recordText as shownRecord, shownPart } from '../record_text.js';
import VIEW_STYLE from '../view.css';
import { showGame } from '../view.js';
import { ID_OK, MB_ICON_WARNING } from 'fuzeki-message-box';
import { fromBase64, sendBytes } from './pieces.js';

const STYLE = BOX_STYLE + VIEW_STYLE;

function start() {
  if (globalThis.fuzekiRunOpen) return 'busy';
  globalThis.fuzekiRunOpen = true;

  // The largest page the run takes, in bytes: the tab and the background
  // each hold the page, and the module (2 GiB at most) its record, which for
  // a page of twice this size may not fit.
  const LARGEST_PAGE = 500 * 1000 * 1000;

  // The run's key in the background's messages, and in the element's name:
  // a page cannot have defined a custom element of a name it cannot know.
  const RUN = Array.from(crypto.getRandomValues(new Uint8Array(8)), (byte) => byte.toString(16).padStart(2, '0')).join('');
  const HOST_NAME = `fuzeki-run-${RUN}`;

  const say = (name, substitutions) => chrome.i18n.getMessage(name, substitutions);
  const describe = (error) => (error && error.message ? error.message : String(error));

  // Why the page broke the run (it took the element or an open box away),
  // once it has; `broken` settles then.
  let brokenBecause = null;
  let breakRun;
  const broken = new Promise((resolve) => (breakRun = resolve)).then((reason) => (brokenBecause = reason));
  // What a wait ends with when the page broke the run.
  const ENDED = new Error('the page broke the run');
  // `promise`, or ENDED as soon as the page breaks the run.
  const unlessBroken = (promise) =>
    Promise.race([
      promise,
      broken.then(() => {
        throw ENDED;
      }),
    ]);

  // The element and its shadow root, or throws why the page has no place
  // for them. Its style comes as a constructed sheet, which the page's
  // Content-Security-Policy does not govern, or where a browser does not
  // take one from here, as a <style>.
  function addHost() {
    if (!document.documentElement) throw new Error(say('pageWithoutElement'));
    let host;
    let root;
    try {
      host = document.createElement(HOST_NAME);
      host.style.setProperty('all', 'initial', 'important');
      root = host.attachShadow({ mode: 'open' });
    } catch (error) {
      throw new Error(say('pageRefusedHost', [describe(error)]));
    }
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(STYLE);
      root.adoptedStyleSheets = [sheet];
      if (root.adoptedStyleSheets.length !== 1) throw new Error('not adopted');
    } catch (error) {
      root.append(element('style', {}, STYLE));
    }
    document.documentElement.append(host);
    if (!host.isConnected) throw new Error(say('pageRemovedHost'));
    return { host, root };
  }

  // Breaks the run when the page takes the element out of the document, or
  // an open box out of the element (a box the run closed is not open).
  // Gives the observers.
  function watch(host, root) {
    const ofDocument = new MutationObserver(function () {
      if (!host.isConnected) breakRun(say('pageRemovedHost'));
    });
    ofDocument.observe(document, { childList: true, subtree: true });
    const ofRoot = new MutationObserver(function (changes) {
      const taken = (change) => Array.from(change.removedNodes).some((node) => node.localName === 'dialog' && node.open);
      if (changes.some(taken)) breakRun(say('pageRemovedHost'));
    });
    ofRoot.observe(root, { childList: true, subtree: true });
    return [ofDocument, ofRoot];
  }

  const AGAIN = 'ページを開き直して、対局ページが表示されてから、もう一度 Fuzeki のボタンを押してください。';

  const megabytes = (size) => String(Math.ceil(size / 1e6));
  const tooLarge = (size) => ({ problem: say('pageTooLarge', [megabytes(size), megabytes(LARGEST_PAGE)]) });

  // The page's own bytes, read afresh from where the tab has it (so that
  // Shift_JIS stays bytes, and a game in progress is read as it is now);
  // or {problem} saying why they cannot be had and what to do.
  async function readPage() {
    // An empty tab (about:blank) has no page to read.
    if (location.protocol === 'about:') return { problem: say('noPage') };
    let response;
    try {
      response = await fetch(location.href, { cache: 'no-store', credentials: 'include' });
    } catch (error) {
      if (location.protocol === 'file:') {
        return {
          problem:
            'ファイルとして開いたページは、このブラウザーでは拡張機能から読めません。' +
            'そのファイルを Fuzeki のブラウザー版 (fuzeki.html) かデスクトップ版にドロップしてください。',
        };
      }
      return { problem: `ページを取得できませんでした (${describe(error)})。ネットワークにつながっているかを確かめて、${AGAIN}` };
    }
    if (!response.ok) {
      return { problem: `サーバーがページを返しませんでした (HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''})。${AGAIN}` };
    }
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > LARGEST_PAGE) {
      response.body?.cancel().catch(() => {});
      return tooLarge(declared);
    }
    let bytes;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
      // Firefox gives this script the page's own buffer, whose arrays the
      // script may not slice (a cross-compartment wrapper refuses the
      // species lookup subarray makes): the bytes are copied into an array
      // of the script's own.
      if (!(bytes instanceof Uint8Array)) {
        const own = new Uint8Array(bytes.length);
        own.set(bytes);
        bytes = own;
      }
    } catch (error) {
      if (error instanceof RangeError) return tooLarge(declared || LARGEST_PAGE + 1);
      return { problem: `ページを最後まで取得できませんでした (${describe(error)})。${AGAIN}` };
    }
    return bytes.length > LARGEST_PAGE ? tooLarge(bytes.length) : bytes;
  }

  // Thrown when the background had no memory for the page or its record.
  class NoMemory extends Error {}

  async function ask(message) {
    const answer = await chrome.runtime.sendMessage(message);
    if (!answer) throw new Error('the background did not answer');
    if (answer.error) throw answer.tooLarge ? new NoMemory(answer.error) : new Error(answer.error);
    return answer;
  }

  // The background's runs of `page` (bytes or {problem}). The page goes to
  // the background once, in pieces, and again when the background lost it
  // (it was stopped while a box waited); the record of the last run stays
  // there, for the background to write, and comes here only when the tab
  // has to write it itself. A page the browser has no memory for is a page
  // that could not be read, and why.
  function converter(page) {
    let sent = false;
    let last = null; // the answer and the refusal of the last run
    async function attempt(answer, refusal) {
      if (!page.problem && !sent) {
        await sendBytes(ask, { type: 'fuzeki-page', run: RUN }, page);
        sent = true;
      }
      const run = await ask({ type: 'fuzeki-run', run: RUN, name: location.href, problem: page.problem || null, answer, refusal });
      if (!run.missing) return run;
      sent = false;
      return null;
    }
    // A run, as the playback asks for it.
    async function convert(answer, refusal) {
      last = { answer, refusal };
      for (let attempts = 0; attempts < 3; ++attempts) {
        let run;
        try {
          run = await attempt(answer, refusal);
        } catch (error) {
          if (!(error instanceof NoMemory) || page.problem) throw error;
          page = { problem: say('pageNoMemory', [megabytes(page.length)]) };
          continue;
        }
        if (run) return run;
      }
      throw new Error('the background lost the page');
    }
    // What `use()` gives about the last run's record, which is LOST when the
    // background has lost the record; then the background runs the last run
    // again, and `use()` is tried again.
    const LOST = Symbol('lost');
    async function withRecord(use) {
      for (let attempts = 0; attempts < 3; ++attempts) {
        const answer = await use();
        if (answer !== LOST) return answer;
        await convert(last.answer, last.refusal);
      }
      throw new Error('the background lost the page');
    }
    // Resolves with null once the background wrote the record, else with why not.
    const write = () =>
      withRecord(async function () {
        const answer = await ask({ type: 'fuzeki-write', run: RUN });
        return answer.missing ? LOST : answer.problem;
      });
    // The record's text, in pieces.
    const recordText = () =>
      withRecord(async function () {
        let text = '';
        for (let index = 0, count = 1; index < count; ++index) {
          const piece = await ask({ type: 'fuzeki-record', run: RUN, index });
          if (piece.missing) return LOST;
          count = piece.count;
          text += piece.piece;
        }
        return text;
      });
    // The record's CP932 bytes, in pieces.
    const recordBytes = () =>
      withRecord(async function () {
        const pieces = [];
        for (let index = 0, count = 1; index < count; ++index) {
          const piece = await ask({ type: 'fuzeki-record', run: RUN, index, bytes: true });
          if (piece.missing) return LOST;
          count = piece.count;
          pieces.push(fromBase64(piece.piece));
        }
        return new Uint8Array(await new Blob(pieces).arrayBuffer());
      });
    return { convert, write, recordText, recordBytes };
  }

  // When the browser refuses the background's write: the record in a box
  // with コピー, whose click lets the tab write it. Resolves with null once
  // written, else with why not (the box closed without a copy, too); with
  // ENDED when the page breaks the run before the click. `written()` is
  // called as soon as the record is on the clipboard.
  function offerCopy(root, text, written) {
    let clicked = false;
    const offered = new Promise(function (resolve) {
      const dialog = element('dialog', { className: 'box record-box' });
      const form = element('form', { method: 'dialog' });
      const area = element('pre', { className: 'record', tabIndex: 0 });
      area.append(shownRecord(shownPart(text).shown));
      const copyButton = element('button', { className: 'button primary', type: 'button' }, 'コピー');
      const cancelButton = element('button', { className: 'button', type: 'submit', value: 'cancel' }, 'キャンセル');
      const buttons = element('div', { className: 'box-buttons' });
      buttons.append(copyButton, cancelButton);
      form.append(
        element('h2', { className: 'box-title' }, 'Fuzeki'),
        element('p', { className: 'box-note' }, 'ブラウザーがクリップボードへの書き込みを断りました。「コピー」を押すと、この棋譜をコピーします。'),
        area,
        buttons
      );
      dialog.append(form);
      copyButton.addEventListener('click', function () {
        clicked = true;
        copyButton.disabled = true;
        writeInClick(text).then(function (problem) {
          if (problem === null) written();
          resolve(problem);
          dialog.close();
        });
      });
      dialog.addEventListener(
        'close',
        function () {
          dialog.remove();
          resolve('コピーされないまま閉じられました。');
        },
        { once: true }
      );
      root.append(dialog);
      dialog.showModal();
      copyButton.focus();
    });
    return Promise.race([
      offered,
      broken.then(() => {
        if (clicked) return offered;
        throw ENDED;
      }),
    ]);
  }

  // The run, in the element's shadow root `root`.
  async function play(root) {
    let onClipboard = false; // the record is on the clipboard
    // A box, and when the page breaks the run once the record is on the
    // clipboard, that box in the extension's window instead (answered OK
    // there: no question comes after the record).
    const shownElsewhere = (box) => ask({ type: 'fuzeki-broken', shown: { box } }).then(() => ID_OK);
    function boxInRoot(text, flags, note) {
      if (!brokenBecause) {
        return Promise.race([
          showBox(text, flags, root, note),
          broken.then(function () {
            if (!onClipboard) throw ENDED;
            return shownElsewhere({ text, flags, note });
          }),
        ]);
      }
      if (!onClipboard) throw ENDED;
      return shownElsewhere({ text, flags, note });
    }
    const page = await unlessBroken(readPage());
    const background = converter(page);
    let note = null; // the reason of the failure whose box comes next
    try {
      const delivered = await playBack((answer, refusal) => unlessBroken(background.convert(answer, refusal)), {
        showReason(text) {
          note = text;
        },
        showBox(text, flags) {
          const shown = note;
          note = null;
          return boxInRoot(text, flags, shown);
        },
        // The background's write is waited for even when the page breaks
        // the run meanwhile: the clipboard may have the record then.
        async deliver() {
          if (brokenBecause) throw ENDED;
          const problem = await background.write();
          if (problem === null) {
            onClipboard = true;
            return null;
          }
          const text = await unlessBroken(background.recordText());
          return offerCopy(root, text, () => (onClipboard = true));
        },
      });
      if (delivered && !brokenBecause) await showView(root, background);
    } catch (error) {
      if (error === ENDED) throw error;
      await boxInRoot(`ページの処理でエラーが起きました: ${describe(error)}`, MB_ICON_WARNING, null);
    }
  }

  // The record's file name: the page's, or for an address that ends in a
  // folder, the site's.
  function pageName() {
    const name = decodeURIComponent(location.pathname.slice(location.pathname.lastIndexOf('/') + 1));
    return name || location.hostname || 'kifu';
  }

  // The game view over the tab, not modal, until it is closed (閉じる or
  // Escape) or the page breaks the run.
  async function showView(root, background) {
    const text = await unlessBroken(background.recordText());
    let close;
    const closed = new Promise((resolve) => (close = resolve));
    const view = showGame(root, { text, pageName: pageName() }, { recordBytes: () => background.recordBytes(), onClose: () => close() });
    view.classList.add('floating');
    view.focus({ preventScroll: true });
    await Promise.race([closed, broken]);
  }

  // Ends a run the page broke or had no place for, before the record was on
  // the clipboard: the failure box and why, in the extension's window.
  function failElsewhere(problem) {
    return ask({ type: 'fuzeki-broken', shown: { name: location.href, problem } });
  }

  async function run() {
    let host = null;
    let observers = [];
    try {
      let root;
      try {
        ({ host, root } = addHost());
      } catch (error) {
        await failElsewhere(describe(error)).catch(() => {});
        return;
      }
      observers = watch(host, root);
      await play(root);
    } catch (error) {
      await failElsewhere(error === ENDED ? brokenBecause : describe(error)).catch(() => {});
    } finally {
      for (const observer of observers) observer.disconnect();
      if (host) host.remove();
      chrome.runtime.sendMessage({ type: 'fuzeki-end', run: RUN }).catch(() => {});
      globalThis.fuzekiRunOpen = false;
    }
  }

  run();
  return 'started';
}

export const outcome = start();
