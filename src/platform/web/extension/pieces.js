// Pages and records between the extension's scripts (the tab, the
// background, Chromium's offscreen document), in pieces: Chromium passes a
// message as JSON and refuses one of more than 64 MiB, and a page of 200 MB
// or its record is larger than that.
// The characters of a piece of text: each takes at most 6 bytes of JSON
// (a \u escape), so a piece's message stays well below the limit.
export const PIECE_CHARACTERS = 8 << 20;
// The bytes of a piece of a page, which travels as base64: 4 characters
// for every 3 bytes.
export const PIECE_BYTES = (PIECE_CHARACTERS / 4) * 3;

export function toBase64(bytes) {
  if (bytes.toBase64) return bytes.toBase64();
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export function fromBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Sends `text` with `send(message)`, which promises the answer, as
// messages `message` with {index, count, piece} added, one after another.
// Gives the last one's answer.
export async function sendText(send, message, text) {
  const count = Math.max(1, Math.ceil(text.length / PIECE_CHARACTERS));
  let answer;
  for (let index = 0; index < count; ++index) {
    const piece = text.slice(index * PIECE_CHARACTERS, (index + 1) * PIECE_CHARACTERS);
    answer = await send(Object.assign({ index, count, piece }, message));
  }
  return answer;
}

// Sends `bytes` the same way, a piece of PIECE_BYTES as base64 a message,
// with the whole size in `size`.
export async function sendBytes(send, message, bytes) {
  const count = Math.max(1, Math.ceil(bytes.length / PIECE_BYTES));
  let answer;
  for (let index = 0; index < count; ++index) {
    const piece = toBase64(bytes.subarray(index * PIECE_BYTES, (index + 1) * PIECE_BYTES));
    answer = await send(Object.assign({ index, count, size: bytes.length, piece }, message));
  }
  return answer;
}

// What arrives with sendText or sendBytes, by a key of the receiver's:
// add gives the whole text or bytes once the last piece is in, else null;
// a piece out of order (the sender started afresh) starts it afresh.
export class Collector {
  constructor() {
    this.parts = new Map();
  }

  add(key, message) {
    let part = this.parts.get(key);
    if (message.index === 0 || !part || part.next !== message.index) {
      if (message.index !== 0) {
        this.parts.delete(key);
        throw new Error('a piece of the transfer is missing');
      }
      part = { next: 0, pieces: [], bytes: message.size === undefined ? null : new Uint8Array(message.size) };
      this.parts.set(key, part);
    }
    if (part.bytes) {
      part.bytes.set(fromBase64(message.piece), message.index * PIECE_BYTES);
    } else {
      part.pieces.push(message.piece);
    }
    part.next += 1;
    if (part.next < message.count) return null;
    this.parts.delete(key);
    return part.bytes || part.pieces.join('');
  }

  delete(key) {
    this.parts.delete(key);
  }
}
