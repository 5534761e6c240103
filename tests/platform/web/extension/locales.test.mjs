// The extension's messages: every language has every message, with the same
// placeholders, and each placeholder a message has is used in its text
// (node only).
//
//   node --test tests/platform/web/extension/locales.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';

const LOCALES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../src/platform/web/extension/_locales');
const languages = fs.readdirSync(LOCALES).sort();
const messages = Object.fromEntries(
  languages.map((language) => [language, JSON.parse(fs.readFileSync(path.join(LOCALES, language, 'messages.json'), 'utf8'))])
);

// A message's shape: its placeholders with what each stands for.
const shape = (message) => Object.fromEntries(Object.entries(message.placeholders ?? {}).map(([name, { content }]) => [name, content]));

it('the languages are English and Japanese', () => {
  assert.deepEqual(languages, ['en', 'ja']);
});

for (const language of languages) {
  it(`${language} has the messages of en, with the same placeholders, each used`, () => {
    assert.deepEqual(Object.keys(messages[language]).sort(), Object.keys(messages.en).sort());
    for (const [name, message] of Object.entries(messages[language])) {
      assert.deepEqual(shape(message), shape(messages.en[name]), name);
      const used = new Set(Array.from(message.message.matchAll(/\$(\w+)\$/g), ([, placeholder]) => placeholder.toLowerCase()));
      assert.deepEqual([...used].sort(), Object.keys(shape(message)).sort(), name);
    }
  });
}
