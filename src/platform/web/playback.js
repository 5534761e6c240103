// A run of the module as its user meets it: the browser page and the
// extension play runs back through this one script.
//
// The converter runs synchronously from the first line to the last, while a
// box in a page is answered asynchronously. So a run is never paused: the
// host below answers the comment question at once with いいえ and records
// the boxes, the record and the reasons the run gives it. Playing that back,
// the boxes are shown one after another; when the user answers the question
// differently, the module runs again on the same bytes with that answer (a
// run takes milliseconds, and everything before the question is the same in
// both) and the playback goes on with that run. The clipboard write is held
// back the same way: only the player learns whether the browser accepts it,
// and when it does not, the module runs once more with the delivery refused,
// and that run's failure box is the one shown. Pausing the module instead
// (Asyncify) would make every run slower and the module larger, for the sake
// of one question.
import { ID_NO, ID_OK, MB_YESNO } from 'fuzeki-message-box';

// What a delivery ends with when the player stops the playback.
export const STOP = Symbol('stop');

// Makes the string of the record's UTF-16 units (the units come from the
// CP932 decoder: no lone surrogate for this decoder to replace).
const utf16 = new TextDecoder('utf-16le');

// One run of the module on `input` ({names, pages}; a page is a
// Uint8Array, or null for a file that could not be read, or {problem} for
// a page that was found but could not be read, and why): the question
// answered with `answer`, the record refused with `refusal` (null:
// accepted), the delivery judged by `deliveryProblem()` (null: possible).
// Returns what the run showed and handed over, in order.
export function runModule(module, input, answer, refusal, deliveryProblem) {
  const events = [];
  module.fuzekiHost = {
    argumentCount: () => input.names.length,
    argument: (index) => input.names[index],
    // An unreadable page is one byte long that cannot be read: the run
    // fails reading it, with the reason as the host's.
    pageSize: (index) => (!input.pages[index] ? -1 : input.pages[index].problem ? 1 : input.pages[index].length),
    readPage: function (index, offset, size) {
      const page = input.pages[index];
      if (page.problem) throw new Error(page.problem);
      return page.subarray(offset, offset + size);
    },
    deliveryProblem,
    showBox: function (text, flags) {
      events.push({ kind: 'box', text, flags });
      return flags & MB_YESNO ? answer : ID_OK;
    },
    deliver: function (units, bytes) {
      events.push({ kind: 'record', text: utf16.decode(units), bytes, pageName: input.names[0] });
      return refusal;
    },
    failureReason: function (text) {
      events.push({ kind: 'reason', text });
    },
  };
  try {
    module._fuzeki_run();
  } finally {
    module.fuzekiHost = null;
  }
  return { answer, events };
}

// Plays runs back. `run(answer, refusal)` gives (or promises) a run as
// runModule returns it; `player` shows what it holds:
//   showReason(text)        the reason of a failure, before its box;
//   showBox(text, flags)    a box, promising the pressed button's id;
//   deliver(record)         promises null once the record is on the
//                           clipboard, else why not, or STOP.
// Resolves with the record that ended on the clipboard, else with null.
export async function play(run, player) {
  let current = await run(ID_NO, null);
  let delivered = null;
  for (let i = 0; i < current.events.length; ++i) {
    const event = current.events[i];
    if (event.kind === 'reason') {
      player.showReason(event.text);
    } else if (event.kind === 'box') {
      const pressed = await player.showBox(event.text, event.flags);
      if (event.flags & MB_YESNO && pressed !== current.answer) {
        current = await run(pressed, null);
        const same = current.events[i];
        if (!same || same.kind !== 'box' || !(same.flags & MB_YESNO)) throw new Error('the second run did not ask the question at the same point');
      }
    } else {
      const refusal = await player.deliver(event);
      if (refusal === STOP) return null;
      delivered = refusal === null ? event : null;
      if (refusal !== null) current = await run(current.answer, refusal);
    }
  }
  return delivered;
}
