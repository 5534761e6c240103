'use strict';
// The extension's own small window, for a tab where no script can run (a
// page of the browser's own, the extension store, a file without file
// access): the run over a page that cannot be read, with its failure box and
// the reason, as the tab would show them. Its address ends with
// #{"name": ..., "problem": ...} (JSON, URI-encoded). Closes after the box.
(function () {
  const { name, problem } = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(FUZEKI_BOX_STYLE);
  document.adoptedStyleSheets = [sheet];
  createFuzeki().then(async function (module) {
    module._fuzeki_prepare();
    const input = { names: [name], pages: [{ problem }] };
    let note = null;
    await FuzekiPlayback.play((answer, refusal) => FuzekiPlayback.runModule(module, input, answer, refusal, () => null), {
      showReason(text) {
        note = text;
      },
      showBox(text, flags) {
        const shown = note;
        note = null;
        return FuzekiBoxes.showBox(text, flags, document.body, shown);
      },
      // The page was not read, so no record comes.
      deliver: () => Promise.resolve('no record here'),
    });
    window.close();
  });
})();
