// Chromium's offscreen document: writes the record to the clipboard for the
// background, which has no clipboard of its own (see background.js).
//
// navigator.clipboard would refuse here, for this document never has the
// focus; the copy command is what an offscreen document with reason
// CLIPBOARD may use.
import { REFUSED, copyWithCommand } from '../clipboard.js';
import { Collector } from './pieces.js';

// The record comes in pieces (see pieces.js); the last one writes it.
const arriving = new Collector();

chrome.runtime.onMessage.addListener(function (message, sender, sendResponse) {
  if (message.type !== 'fuzeki-copy') return false;
  try {
    const text = arriving.add('record', message);
    sendResponse(text === null ? {} : { problem: copyWithCommand(text) ? null : REFUSED });
  } catch (error) {
    sendResponse({ error: error.message });
  }
  return false;
});
