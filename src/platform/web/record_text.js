// The record as the page and the extension show it: its text for a
// <pre class="record">, with LF line ends, a part of it when it is long.
import { element } from './boxes.js';

// The most of a record that is shown: a text area of megabytes takes the
// browser many seconds to lay out. Clipboard and download get it whole.
export const SHOWN_CHARACTERS = 200000;

// The lines of `text` (CR LF) that are shown, and whether that is all.
export function shownPart(text) {
  const whole = text.length <= SHOWN_CHARACTERS;
  const shown = whole ? text : text.slice(0, text.lastIndexOf('\n', SHOWN_CHARACTERS) + 1);
  return { shown: shown.replaceAll('\r\n', '\n'), whole };
}

// Fonts draw ▲ and △ with different widths and weights (a monospace font
// that has ▲ but not △ gives it half the width of the fallback's △, and
// two fonts' triangles differ in size), so each mark is a box of its own,
// one em wide, where boxes.css draws the triangle; the character stays in
// the text, for copying and for screen readers.
export function recordText(text) {
  const parts = document.createDocumentFragment();
  let start = 0;
  for (const found of text.matchAll(/[▲△]/g)) {
    if (found.index > start) parts.append(text.slice(start, found.index));
    parts.append(element('span', { className: found[0] === '▲' ? 'record-mark sente' : 'record-mark gote' }, found[0]));
    start = found.index + 1;
  }
  parts.append(text.slice(start));
  return parts;
}

// A record's file name: the page's name with `extension` for its own.
export function recordName(pageName, extension = '.kif') {
  const dot = pageName.lastIndexOf('.');
  return (dot > 0 ? pageName.slice(0, dot) : pageName) + extension;
}
