// Chromium's entry of the background: a service worker with the background
// (background.js, Firefox's entry) and Chromium's way to the clipboard.
import { describe, useWriter } from './background.js';
import { sendText } from './pieces.js';

// A service worker has no clipboard, and Chromium lets an extension write it
// without a user action in the page only from a document of its own; the one
// that needs no window is the offscreen document, which may write with
// reason CLIPBOARD and the clipboardWrite permission (offscreen.js).
useWriter(async function (text) {
  try {
    await chrome.offscreen.createDocument({
      url: 'offscreen.html',
      reasons: ['CLIPBOARD'],
      justification: 'Writes the game record to the clipboard.',
    });
  } catch (error) {
    // One is open already (a write for another tab); it serves this one too.
    if (!/single offscreen/i.test(describe(error))) throw error;
  }
  const answer = await sendText((message) => chrome.runtime.sendMessage(message), { type: 'fuzeki-copy' }, text);
  if (!answer) throw new Error('the offscreen document did not answer');
  if (answer.error) throw new Error(answer.error);
  if (answer.problem) throw new Error(answer.problem);
});
