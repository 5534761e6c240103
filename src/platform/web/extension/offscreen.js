'use strict';
// Chromium's offscreen document: writes the record to the clipboard for the
// background, which has no clipboard of its own (see background.js).
//
// navigator.clipboard would refuse here, for this document never has the
// focus; the copy command is what an offscreen document with reason
// CLIPBOARD may use. The record goes in through the copy event, as it is:
// a text area would turn its CR LF line ends into LF.
function copy(text) {
  let given = false;
  function give(event) {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
    given = true;
  }
  document.addEventListener('copy', give);
  let done = false;
  try {
    done = document.execCommand('copy');
  } finally {
    document.removeEventListener('copy', give);
  }
  if (done && given) return null;
  return 'ブラウザーがクリップボードへの書き込みを断りました。';
}

// The record comes in pieces (see pieces.js); the last one writes it.
const arriving = new FuzekiPieces.Collector();

chrome.runtime.onMessage.addListener(function (message, sender, sendResponse) {
  if (message.type !== 'fuzeki-copy') return false;
  try {
    const text = arriving.add('record', message);
    sendResponse(text === null ? {} : { problem: copy(text) });
  } catch (error) {
    sendResponse({ error: error.message });
  }
  return false;
});
