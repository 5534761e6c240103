'use strict';
// The page around the module: it takes the user's file, runs the converter
// on it and plays back what the run did, with <dialog> boxes and the
// clipboard.
//
// The converter runs synchronously from the first line to the last, while a
// box in a page is answered asynchronously. So a run is never paused: the
// host below answers the comment question at once with いいえ and records
// the boxes, the record and the reasons the run gives it. Playing that back,
// the page shows the boxes one after another; when the user answers the
// question differently, the module runs again on the same bytes with that
// answer (a run takes milliseconds, and everything before the question is the
// same in both) and the playback goes on with that run. The clipboard write
// is held back the same way: only the page learns whether the browser accepts
// it, and when it does not, the module runs once more with the delivery
// refused, and that run's failure box is the one shown. Pausing the module
// instead (Asyncify) would make every run slower and the module larger, for
// the sake of one question.
(function () {
  const MB_YESNO = 0x04;
  const MB_ICON_MASK = 0xf0;
  const MB_ICON_QUESTION = 0x20;
  const MB_ICON_WARNING = 0x30;
  const MB_ICON_INFORMATION = 0x40;
  const ID_OK = 1;
  const ID_YES = 6;
  const ID_NO = 7;
  const LARGE_PAGE = 4 << 20; // bytes
  // The most of a record the page shows: a text area of megabytes takes the
  // browser many seconds to lay out. Clipboard and download get it whole.
  const SHOWN_CHARACTERS = 200000;
  // What a playback ends with when a newer conversion has taken over.
  const SUPERSEDED = Symbol('superseded');

  const fileInput = document.getElementById('file');
  const statusLine = document.getElementById('status');
  const reasonLine = document.getElementById('reason');
  const result = document.getElementById('result');
  const resultNote = document.getElementById('result-note');
  const recordArea = document.getElementById('record');
  const copyButton = document.getElementById('copy');
  const downloadButton = document.getElementById('download');
  const overlay = document.getElementById('drop-overlay');

  const moduleReady = createFuzeki().then(function (module) {
    module._fuzeki_prepare();
    return module;
  });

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
    if (downloadUrl) {
      URL.revokeObjectURL(downloadUrl);
      downloadUrl = null;
    }
  }

  // Why this page cannot write the clipboard at all, or null when it can.
  // Browsers offer navigator.clipboard only to pages from https, localhost or
  // a file on disk.
  function clipboardProblem() {
    if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') return null;
    if (!window.isSecureContext) {
      return 'このページは暗号化されていない http で開かれているため、ブラウザーがクリップボードへの書き込みを許可しません。' +
          'fuzeki.html を保存してファイルとして開くか、https のサーバーから開いてください。';
    }
    return 'このブラウザーでは、ページからクリップボードに書き込めません (navigator.clipboard がありません)。';
  }

  function clipboardFailure(error) {
    const name = error && error.name ? error.name : 'Error';
    const message = error && error.message ? error.message : String(error);
    return `クリップボードに書き込めませんでした (${name}: ${message})。`;
  }

  // The download's name: the page's name with .kif for its extension.
  function recordName(pageName) {
    const dot = pageName.lastIndexOf('.');
    return (dot > 0 ? pageName.slice(0, dot) : pageName) + '.kif';
  }

  function element(tag, properties, text) {
    const made = document.createElement(tag);
    Object.assign(made, properties);
    if (text !== undefined) made.textContent = text;
    return made;
  }

  // Makes the string of the record's UTF-16 units (the units come from the
  // CP932 decoder: no lone surrogate for this decoder to replace).
  const utf16 = new TextDecoder('utf-16le');

  const SVG = 'http://www.w3.org/2000/svg';

  function svgPart(tag, attributes) {
    const part = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) part.setAttribute(name, value);
    return part;
  }

  // The box's icon: a triangle with "!" for a warning, a circle with "i"
  // for information, a circle with "?" for the question.
  function boxIcon(icon) {
    const kind =
      icon === MB_ICON_WARNING ? 'warning' : icon === MB_ICON_INFORMATION ? 'information' : icon === MB_ICON_QUESTION ? 'question' : null;
    if (kind === null) return null;
    const svg = svgPart('svg', { class: `box-icon ${kind}`, viewBox: '0 0 40 40', 'aria-hidden': 'true' });
    const mark = { fill: 'none', stroke: 'Canvas', 'stroke-width': '3.4', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' };
    if (kind === 'warning') {
      svg.append(
        svgPart('path', { d: 'M20 3.5 38 35.5H2z', fill: 'currentColor', stroke: 'currentColor', 'stroke-width': '2', 'stroke-linejoin': 'round' }),
        svgPart('path', Object.assign({ d: 'M20 14v10' }, mark)),
        svgPart('circle', { cx: '20', cy: '29.5', r: '2', fill: 'Canvas' })
      );
    } else {
      svg.append(svgPart('circle', { cx: '20', cy: '20', r: '18', fill: 'currentColor' }));
      if (kind === 'information') {
        svg.append(svgPart('circle', { cx: '20', cy: '11.5', r: '2.2', fill: 'Canvas' }), svgPart('path', Object.assign({ d: 'M20 18v12' }, mark)));
      } else {
        svg.append(
          svgPart('path', Object.assign({ d: 'M14.5 15a5.5 5.5 0 1 1 7.8 5c-1.5.7-2.3 1.8-2.3 3.4v.8' }, mark)),
          svgPart('circle', { cx: '20', cy: '30', r: '2.2', fill: 'Canvas' })
        );
      }
    }
    return svg;
  }

  // A modal box with the caption "Fuzeki": the text, the icon and the
  // buttons of `flags`. Resolves with the pressed button's id; Escape means
  // いいえ for the question and OK for the others.
  function showBox(text, flags) {
    return new Promise(function (resolve) {
      const question = (flags & MB_YESNO) !== 0;
      const dialog = element('dialog', { className: 'box' });
      dialog.setAttribute('aria-labelledby', 'box-title');
      dialog.setAttribute('aria-describedby', 'box-text');
      const form = element('form', { method: 'dialog' });
      const body = element('div', { className: 'box-body' });
      const icon = boxIcon(flags & MB_ICON_MASK);
      if (icon) body.append(icon);
      body.append(element('p', { className: 'box-text', id: 'box-text' }, text));
      const buttons = element('div', { className: 'box-buttons' });
      const choices = question ? [['yes', 'はい'], ['no', 'いいえ']] : [['ok', 'OK']];
      choices.forEach(function ([value, label], index) {
        const button = element('button', { className: index === 0 ? 'button primary' : 'button', type: 'submit', value }, label);
        button.autofocus = index === 0;
        buttons.append(button);
      });
      form.append(element('h2', { className: 'box-title', id: 'box-title' }, 'Fuzeki'), body, buttons);
      dialog.append(form);
      dialog.addEventListener(
        'close',
        function () {
          const pressed = dialog.returnValue;
          dialog.remove();
          resolve(question ? (pressed === 'yes' ? ID_YES : ID_NO) : ID_OK);
        },
        { once: true }
      );
      document.body.append(dialog);
      dialog.returnValue = '';
      dialog.showModal();
    });
  }

  const NOTE_COPIED = 'クリップボードにコピーした棋譜です。ファイルとして保存することもできます。';
  const NOTE_WAITING =
    'このブラウザーでは、ボタンを押したときにしかクリップボードに書き込めません。「コピー」を押してください。';
  const NOTE_NOT_COPIED = 'クリップボードには書き込めませんでした。棋譜はファイルとして保存できます。';

  // The record's text in its box, with LF line ends. Fonts draw ▲ and △ with different
  // widths (Chromium's monospace fallback makes ▲ narrow and △ wide), so
  // each mark gets a box of its own one em wide, and the moves line up.
  function showText(text) {
    const parts = document.createDocumentFragment();
    let start = 0;
    for (const found of text.matchAll(/[▲△]/g)) {
      if (found.index > start) parts.append(text.slice(start, found.index));
      parts.append(element('span', { className: 'mark' }, found[0]));
      start = found.index + 1;
    }
    parts.append(text.slice(start));
    recordArea.replaceChildren(parts);
  }

  // The record in the page: to read, to download as CP932 bytes, and, while
  // it waits for a click, with the コピー button.
  function showRecord(record, note) {
    let shown = record.text;
    if (shown.length > SHOWN_CHARACTERS) {
      shown = shown.slice(0, shown.lastIndexOf('\n', SHOWN_CHARACTERS) + 1);
      note += ' 長い棋譜のため、ここには初めの部分だけを表示しています。';
    }
    showText(shown.replaceAll('\r\n', '\n'));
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
        let writing;
        try {
          writing = navigator.clipboard.writeText(record.text);
        } catch (error) {
          writing = Promise.reject(error);
        }
        resolve(
          writing.then(
            function () {
              return null;
            },
            function (error) {
              return clipboardFailure(error);
            }
          )
        );
      };
      copyButton.focus();
    });
    if (outcome !== SUPERSEDED) showRecord(record, outcome === null ? NOTE_COPIED : NOTE_NOT_COPIED);
    return outcome;
  }

  // One run of the module on `input`: the question answered with `answer`,
  // the record refused with `refusal` (null: accepted). Returns what the run
  // showed and handed over, in order.
  function runModule(module, input, answer, refusal) {
    const events = [];
    module.fuzekiHost = {
      argumentCount: () => input.names.length,
      argument: (index) => input.names[index],
      pageSize: (index) => (input.pages[index] ? input.pages[index].length : -1),
      readPage: (index, offset, size) => input.pages[index].subarray(offset, offset + size),
      deliveryProblem: clipboardProblem,
      showBox: function (text, flags) {
        events.push({ kind: 'box', text, flags });
        return flags & MB_YESNO ? answer : ID_OK;
      },
      deliver: function (units, bytes) {
        events.push({ kind: 'record', text: utf16.decode(units), bytes, pageName: input.names[0] });
        return refusal;
      },
      failureReason: function (text) {
        events.push({ kind: 'reason', text });
      },
    };
    try {
      module._fuzeki_run();
    } finally {
      module.fuzekiHost = null;
    }
    return { answer, events };
  }

  async function play(module, input, token) {
    // A large page takes a while: say so, and let the browser show it before
    // the run holds the page.
    if (input.pages.some((page) => page && page.length > LARGE_PAGE)) {
      setStatus('変換しています…');
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    }
    let run = runModule(module, input, ID_NO, null);
    setStatus('');
    for (let i = 0; i < run.events.length; ++i) {
      const event = run.events[i];
      if (event.kind === 'reason') {
        showReason(event.text);
      } else if (event.kind === 'box') {
        const pressed = await showBox(event.text, event.flags);
        if (event.flags & MB_YESNO && pressed !== run.answer) {
          run = runModule(module, input, pressed, null);
          const same = run.events[i];
          if (!same || same.kind !== 'box' || !(same.flags & MB_YESNO)) throw new Error('the second run did not ask the question at the same point');
        }
      } else {
        const refusal = await deliver(event, token);
        if (refusal === SUPERSEDED) return;
        if (refusal !== null) run = runModule(module, input, run.answer, refusal);
      }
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
})();
