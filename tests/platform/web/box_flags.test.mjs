// The page's scripts and the module's JavaScript side take the message-box
// flags and answers from files the build writes from common/message_box.h
// (message_box_constants.cmake), under the desktop API's names; each must
// be there with the header's value, or a box would show the wrong icon or
// buttons, or a question would be answered wrongly.
//
//   FUZEKI_WEB_GENERATED=build/web/src/platform/web/generated node --test tests/platform/web/box_flags.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { it } from 'node:test';
import vm from 'node:vm';

const ROOT = new URL('../../../', import.meta.url);
const read = (file) => fs.readFileSync(new URL(file, ROOT), 'utf8');
const GENERATED = process.env.FUZEKI_WEB_GENERATED || new URL('build/web/src/platform/web/generated', ROOT).pathname;
const generated = (file) => fs.readFileSync(`${GENERATED}/${file}`, 'utf8');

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

it('the scripts\' module has the values of the header', () => {
  const context = {};
  const module = generated('message_box.js').replaceAll(/^export const (\w+) =/gm, 'this.$1 =');
  vm.runInNewContext(module, context);
  assert.deepEqual(compare(context).sort(), Object.keys(SCRIPT_NAMES).sort());
});

it('the module library has the values of the header', () => {
  let library = null;
  vm.runInNewContext(generated('message_box_library.js'), {
    LibraryManager: { library: {} },
    mergeInto: (target, functions) => {
      library = functions;
    },
  });
  assert.deepEqual(compare(library.$FuzekiMessageBox).sort(), Object.keys(SCRIPT_NAMES).sort());
});

it('library.js and the scripts take the values from there, and hold none of their own', () => {
  for (const file of ['library.js', 'playback.js', 'boxes.js', 'extension/content.js']) {
    const text = read(`src/platform/web/${file}`);
    assert.doesNotMatch(text, /\b(MB_\w+|ID_(OK|YES|NO))\s*[:=]\s*(0x)?\d/, file);
  }
});
