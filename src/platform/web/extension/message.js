// The extension's own small window, where a run cannot go on in the tab: for
// a tab where no script can run (a page of the browser's own, the extension
// store, a file without file access) or a page that broke the run, the run
// over a page that cannot be read, with its failure box and the reason, as
// the tab would show them; for a page that took away the box that followed
// the record onto the clipboard, that box. Its address ends with
// #{"name": ..., "problem": ...} or #{"box": {"text", "flags", "note"}}
// (JSON, URI-encoded). Closes after the box.
import BOX_STYLE from '../boxes.css';
import { showBox as showBoxIn } from '../boxes.js';
import { loadCore } from '../core.js';
import { play, runModule } from '../playback.js';

(function () {
  // Room around a modal box, in pixels: the browser keeps 2em (of the box's
  // 16px) and 6px of the window free around it, and where it has less, the
  // box scrolls and its buttons are cut off; and a few pixels to spare.
  const ROOM = 2 * 16 + 6 + 8;

  // The window is made for a box of a few lines, while the browser's bars
  // and the system's font size take their share of it: once the box is in,
  // the window grows until the whole box shows. The window's size is in the
  // browser's pixels, the page's in its own; their ratio converts.
  async function fitWindow() {
    const dialog = document.querySelector('dialog[open]');
    if (!dialog || !chrome.windows || !chrome.windows.update) return;
    const needed = { height: dialog.scrollHeight + dialog.offsetHeight - dialog.clientHeight + ROOM, width: dialog.offsetWidth + ROOM };
    const lacking = { height: needed.height - window.innerHeight, width: needed.width - window.innerWidth };
    if (lacking.height <= 0 && lacking.width <= 0) return;
    const own = await chrome.windows.getCurrent();
    const ratio = own.height / window.outerHeight;
    const grown = (size, lack, most) => Math.min(size + Math.ceil(Math.max(0, lack) * ratio), Math.floor(most * ratio));
    await chrome.windows.update(own.id, {
      height: grown(own.height, lacking.height, screen.availHeight),
      width: grown(own.width, lacking.width, screen.availWidth),
    });
  }

  function showBox(text, flags, note) {
    const answered = showBoxIn(text, flags, document.body, note);
    fitWindow().catch(() => {});
    return answered;
  }

  const shown = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(BOX_STYLE);
  document.adoptedStyleSheets = [sheet];
  if (shown.box) {
    showBox(shown.box.text, shown.box.flags, shown.box.note).then(() => window.close());
    return;
  }
  const { name, problem } = shown;
  loadCore().then(async function (module) {
    const input = { names: [name], pages: [{ problem }] };
    let note = null;
    await play((answer, refusal) => runModule(module, input, answer, refusal, () => null), {
      showReason(text) {
        note = text;
      },
      showBox(text, flags) {
        const shown = note;
        note = null;
        return showBox(text, flags, shown);
      },
      // The page was not read, so no record comes.
      deliver: () => Promise.resolve('no record here'),
    });
    window.close();
  });
})();
