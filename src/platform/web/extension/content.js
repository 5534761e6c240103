'use strict';
// The run in the tab, injected by the toolbar button after playback.js,
// boxes.js and box_style.js. It reads the page as the server sends it,
// has the background convert it and plays the run back in the page: the
// boxes as modal <dialog>s in the open shadow root of one element it adds,
// and removes when the run is over. The run's state lives here, not in the
// background, which may be stopped while a box waits for an answer.
//
// Its value is what the button's handler resolves with: 'started', or
// 'busy' when a run is open in this page already (nothing new starts).
(function () {
  if (globalThis.fuzekiRunOpen) return 'busy';
  globalThis.fuzekiRunOpen = true;

  const { MB_ICON_WARNING } = FuzekiPlayback;
  const { element, recordText, showBox } = FuzekiBoxes;
  // The most of a record the copy box shows (see the browser page).
  const SHOWN_CHARACTERS = 200000;

  // The element and its shadow root. Its style comes as a constructed
  // sheet, which the page's Content-Security-Policy does not govern, or
  // where a browser does not take one from here, as a <style>.
  function addHost() {
    const host = document.createElement('fuzeki-run');
    host.style.setProperty('all', 'initial', 'important');
    const root = host.attachShadow({ mode: 'open' });
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(FUZEKI_BOX_STYLE);
      root.adoptedStyleSheets = [sheet];
      if (root.adoptedStyleSheets.length !== 1) throw new Error('not adopted');
    } catch (error) {
      root.append(element('style', {}, FUZEKI_BOX_STYLE));
    }
    document.documentElement.append(host);
    return { host, root };
  }

  const AGAIN = 'ページを開き直して、対局ページが表示されてから、もう一度 Fuzeki のボタンを押してください。';

  // The page's own bytes, read afresh from where the tab has it (so that
  // Shift_JIS stays bytes, and a game in progress is read as it is now);
  // or {problem} saying why they cannot be had and what to do.
  async function readPage() {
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
      return { problem: `ページを取得できませんでした (${error && error.message ? error.message : error})。ネットワークにつながっているかを確かめて、${AGAIN}` };
    }
    if (!response.ok) {
      return { problem: `サーバーがページを返しませんでした (HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''})。${AGAIN}` };
    }
    try {
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      return { problem: `ページを最後まで取得できませんでした (${error && error.message ? error.message : error})。${AGAIN}` };
    }
  }

  // The bytes travel as base64: Chromium passes messages as JSON.
  function toBase64(bytes) {
    if (bytes.toBase64) return bytes.toBase64();
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  async function ask(message) {
    const answer = await chrome.runtime.sendMessage(message);
    if (!answer) throw new Error('the background did not answer');
    if (answer.error) throw new Error(answer.error);
    return answer;
  }

  // Writes the clipboard from the tab, inside a click on it: with
  // navigator.clipboard where the page has it (https, localhost), else with
  // the copy command. Resolves with null, or with why not.
  function writeInClick(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(text).then(
        () => null,
        (error) => `クリップボードに書き込めませんでした (${error && error.name ? error.name : 'Error'}: ${error && error.message ? error.message : error})。`
      );
    }
    let given = false;
    const give = function (event) {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
      given = true;
    };
    document.addEventListener('copy', give, true);
    let done = false;
    try {
      done = document.execCommand('copy');
    } finally {
      document.removeEventListener('copy', give, true);
    }
    return Promise.resolve(done && given ? null : 'ブラウザーがクリップボードへの書き込みを断りました。');
  }

  // When the browser refuses the background's write: the record in a box
  // with コピー, whose click lets the tab write it. Resolves with null once
  // written, else with why not (the box closed without a copy, too).
  function offerCopy(root, text) {
    return new Promise(function (resolve) {
      const dialog = element('dialog', { className: 'box record-box' });
      const form = element('form', { method: 'dialog' });
      const area = element('pre', { className: 'record', tabIndex: 0 });
      const shown = text.length > SHOWN_CHARACTERS ? text.slice(0, text.lastIndexOf('\n', SHOWN_CHARACTERS) + 1) : text;
      area.append(recordText(shown.replaceAll('\r\n', '\n')));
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
      let outcome = 'コピーされないまま閉じられました。';
      copyButton.addEventListener('click', function () {
        copyButton.disabled = true;
        writeInClick(text).then(function (problem) {
          outcome = problem;
          dialog.close();
        });
      });
      dialog.addEventListener(
        'close',
        function () {
          dialog.remove();
          resolve(outcome);
        },
        { once: true }
      );
      root.append(dialog);
      dialog.showModal();
      copyButton.focus();
    });
  }

  async function run() {
    const { host, root } = addHost();
    let note = null; // the reason of the failure whose box comes next
    try {
      const page = await readPage();
      const request = {
        type: 'fuzeki-run',
        name: location.href,
        page: page.problem ? null : toBase64(page),
        problem: page.problem || null,
      };
      await FuzekiPlayback.play((answer, refusal) => ask(Object.assign({ answer, refusal }, request)), {
        showReason(text) {
          note = text;
        },
        showBox(text, flags) {
          const shown = note;
          note = null;
          return showBox(text, flags, root, shown);
        },
        async deliver(record) {
          const { problem } = await ask({ type: 'fuzeki-write', text: record.text });
          return problem === null ? null : offerCopy(root, record.text);
        },
      });
    } catch (error) {
      await showBox(`ページの処理でエラーが起きました: ${error && error.message ? error.message : error}`, MB_ICON_WARNING, root);
    } finally {
      host.remove();
      globalThis.fuzekiRunOpen = false;
    }
  }

  run();
  return 'started';
})();
