// The page's scripts and the module's JavaScript side use the message-box
// flags and answers of common/message_box.h under their own names; each must
// have the header's value, or a box would show the wrong icon or buttons, or
// a question would be answered wrongly.
//
//   node --test tests/platform/web/box_flags.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { it } from 'node:test';
import vm from 'node:vm';

const ROOT = new URL('../../../', import.meta.url);
const read = (file) => fs.readFileSync(new URL(file, ROOT), 'utf8');

// Every `inline constexpr` constant of the header, by its C++ name.
function headerValues() {
  const values = {};
  for (const [, name, value] of read('src/common/message_box.h').matchAll(
    /^inline constexpr (?:unsigned|int) (k\w+) = (0x[0-9A-Fa-f]+|\d+);/gm,
  )) {
    values[name] = Number(value);
  }
  return values;
}

// The script's names for the header's constants.
const SCRIPT_NAMES = {
  MB_YESNO: 'kMbYesNo',
  MB_ICON_MASK: 'kMbIconMask',
  MB_ICON_QUESTION: 'kMbIconQuestion',
  MB_ICON_WARNING: 'kMbIconWarning',
  MB_ICON_INFORMATION: 'kMbIconInformation',
  ID_OK: 'kIdOk',
  ID_YES: 'kIdYes',
  ID_NO: 'kIdNo',
};

// Each constant of `script` that has a C++ name, with both values.
function compare(script) {
  const header = headerValues();
  const pairs = Object.entries(SCRIPT_NAMES).filter(([name]) => name in script);
  assert.ok(pairs.length > 0, 'the script gives none of the constants');
  for (const [name, cppName] of pairs) {
    assert.ok(cppName in header, `common/message_box.h defines no ${cppName}`);
    assert.equal(script[name], header[cppName], `${name} differs from ${cppName}`);
  }
  return pairs.map(([name]) => name);
}

it('the playback script has the values of the header', () => {
  const context = { TextDecoder };
  vm.runInNewContext(`${read('src/platform/web/playback.js')}\nthis.result = FuzekiPlayback;`, context);
  assert.deepEqual(compare(context.result).sort(), Object.keys(SCRIPT_NAMES).sort());
});

it('the module library has the values of the header', () => {
  let library = null;
  vm.runInNewContext(read('src/platform/web/library.js'), {
    LibraryManager: { library: {} },
    mergeInto: (target, functions) => {
      library = functions;
    },
  });
  assert.deepEqual(compare(library.$FuzekiBridge).sort(), ['ID_NO', 'ID_OK', 'MB_YESNO']);
});
