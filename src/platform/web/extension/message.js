// The extension's own small window, where a run cannot go on in the tab: for
// a tab where no script can run (a page of the browser's own, the extension
// store, a file without file access) or a page that broke the run, the run
// over a page that cannot be read, with its failure box and the reason, as
// the tab would show them; for a page that took away the box that followed
// the record onto the clipboard, that box. Its address ends with
// #{"name": ..., "problem": ...} or #{"box": {"text", "flags", "note"}}
// (JSON, URI-encoded). Closes after the box.
import BOX_STYLE from '../boxes.css';
import { showBox } from '../boxes.js';
import { loadCore } from '../core.js';
import { play, runModule } from '../playback.js';

(function () {
  const shown = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(BOX_STYLE);
  document.adoptedStyleSheets = [sheet];
  if (shown.box) {
    showBox(shown.box.text, shown.box.flags, document.body, shown.box.note).then(() => window.close());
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
        return showBox(text, flags, document.body, shown);
      },
      // The page was not read, so no record comes.
      deliver: () => Promise.resolve('no record here'),
    });
    window.close();
  });
})();
