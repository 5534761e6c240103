// Checks that ▲ and △ line up in a record as the page or the extension shows
// it: each mark moves the text after it on by the same amount (within half
// a pixel), measured from the character before it to the character after it,
// whatever elements the text is in. Checked in the record's own font and
// again in one that draws the two at different widths (as a monospace font
// that has ▲ but not △ does with a Japanese fallback): △ from a font on the
// machine, made half as large again with the FontFace API.
import assert from 'node:assert/strict';

const TOLERANCE = 0.5; // px
const UNEVEN = 'Fuzeki uneven marks';

// In the browser: the advances of the first `limit` marks of `element` that
// have a character before and after them on their line, by mark.
async function markAdvances(element, { uneven, family, limit }) {
  if (uneven) {
    if (!globalThis.fuzekiUnevenFace) {
      const face = new FontFace(
        family,
        ['DejaVu Sans Mono', 'Liberation Mono', 'Cousine', 'FreeMono', 'Nimbus Mono PS', 'DejaVu Sans', 'Noto Sans Mono CJK JP']
          .map((name) => `local("${name}")`)
          .join(', '),
        { unicodeRange: 'U+25B3', sizeAdjust: '150%' }
      );
      document.fonts.add(face);
      await face.load();
      globalThis.fuzekiUnevenFace = face;
    }
    element.style.setProperty('font-family', `"${family}", monospace`, 'important');
  }
  try {
    // The marks' own widths in the element's font, each in a probe of its own.
    const glyphs = {};
    for (const mark of ['▲', '△']) {
      const probe = document.createElement('span');
      probe.style.cssText = 'position: absolute; white-space: pre; font: inherit';
      probe.textContent = mark;
      element.append(probe);
      glyphs[mark] = probe.getBoundingClientRect().width;
      probe.remove();
    }
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const characters = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let offset = 0; offset < node.data.length; ++offset) characters.push([node, offset]);
    }
    const text = ([node, offset]) => node.data[offset];
    const box = ([node, offset]) => {
      const range = document.createRange();
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      return range.getBoundingClientRect();
    };
    const advances = { '▲': [], '△': [] };
    let measured = 0;
    for (let i = 1; i + 1 < characters.length && measured < limit; ++i) {
      const mark = text(characters[i]);
      if (!(mark in advances) || text(characters[i - 1]) === '\n' || text(characters[i + 1]) === '\n') continue;
      advances[mark].push(box(characters[i + 1]).left - box(characters[i - 1]).right);
      measured += 1;
    }
    return { glyphs, advances };
  } finally {
    if (uneven) element.style.removeProperty('font-family');
  }
}

// `record` is a playwright locator of the element that shows the record.
export async function expectMarksLineUp(record, { limit = 400 } = {}) {
  for (const uneven of [false, true]) {
    const { glyphs, advances } = await record.evaluate(markAdvances, { uneven, family: UNEVEN, limit });
    const where = uneven ? `in a font that draws ▲ ${glyphs['▲']} px and △ ${glyphs['△']} px wide` : 'in the record’s own font';
    if (uneven) assert.ok(Math.abs(glyphs['△'] - glyphs['▲']) > 1, `the uneven font took no effect: ${JSON.stringify(glyphs)}`);
    assert.ok(advances['▲'].length > 0 && advances['△'].length > 0, `both marks measured ${where}`);
    const all = [...advances['▲'], ...advances['△']];
    const spread = Math.max(...all) - Math.min(...all);
    assert.ok(
      spread <= TOLERANCE,
      `▲ and △ move the text on by different amounts ${where}: ▲ ${[...new Set(advances['▲'])]} px, △ ${[...new Set(advances['△'])]} px`
    );
  }
}
