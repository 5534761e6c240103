// The browser's side of bridge.h, linked into the module with --js-library.
// The host functions pass each call on to the object the embedding script
// puts at Module.fuzekiHost (see page.js for the page's, and the benchmark's
// for node); nothing here throws into the C++ code: a host that fails gives
// the answer that makes the run fail.
mergeInto(LibraryManager.library, {
  // $FuzekiMessageBox: the box flags and answers, written from
  // common/message_box.h (message_box_constants.cmake).
  $FuzekiBridge__deps: ['malloc', '$FuzekiMessageBox'],
  $FuzekiBridge: {
    decoders: [],
    readProblem: null, // why the last read gave nothing (see fuzeki_host_read_problem)

    // TextDecoder('shift_jis') for CP932, TextDecoder('utf-8') for UTF-8;
    // made once. The byte-order mark is left in, for the run to judge.
    decoder: function(which) {
      if (!FuzekiBridge.decoders[which]) {
        FuzekiBridge.decoders[which] =
            new TextDecoder(which === 0 ? 'shift_jis' : 'utf-8', {ignoreBOM: true});
      }
      return FuzekiBridge.decoders[which];
    },

    // CP932 or UTF-8 `bytes` as text. The CP932 decoder takes a lone byte
    // 0x80 for U+0080, the only text it gives that character for: in CP932
    // that byte is no character, and it is read as one that cannot be
    // decoded, U+FFFD, as on Linux. After a lead byte, 0x80 is a second byte
    // like any other (81 80 is U+00F7, ÷), which the decoder reads as such.
    decode: function(which, bytes) {
      var text = FuzekiBridge.decoder(which).decode(bytes);
      return which === 0 ? text.replace(/\u0080/g, '\uFFFD') : text;
    },

    host: function() {
      return Module['fuzekiHost'];
    },

    // A JavaScript string as a NUL-terminated UTF-8 copy in the module's
    // memory, for C++ to free; 0 for null or undefined.
    newText: function(text) {
      if (text === null || text === undefined) return 0;
      text = String(text);
      var size = lengthBytesUTF8(text) + 1;
      var pointer = _malloc(size);
      if (!pointer) return 0;
      stringToUTF8(text, pointer, size);
      return pointer;
    },

    // `count` UTF-16 units at `pointer` as a string. The units come from the
    // CP932 decoder, so they hold no lone surrogate for this decoder to
    // replace.
    units: function(pointer, count) {
      if (!FuzekiBridge.utf16) FuzekiBridge.utf16 = new TextDecoder('utf-16le');
      return FuzekiBridge.utf16.decode(HEAPU8.subarray(pointer, pointer + 2 * count));
    },

    // The reason a host's exception gives, for the run to report.
    describe: function(error) {
      return 'ページの処理でエラーが起きました: ' + (error && error.message ? error.message : error);
    },
  },

  fuzeki_decode__deps: ['$FuzekiBridge'],
  fuzeki_decode: function(which, bytes, size, out) {
    var text = FuzekiBridge.decode(which, HEAPU8.subarray(bytes, bytes + size));
    var first = out >> 1;
    var count = Math.min(text.length, size);
    for (var i = 0; i < count; ++i) HEAPU16[first + i] = text.charCodeAt(i);
    return count;
  },

  // Every single byte, and every lead byte with every trail byte, is decoded
  // once, as fuzeki_decode decodes it; a code that decodes to one character
  // other than U+FFFD codes that character (so no code gives U+0080, and
  // U+0080 is written as '?'). The pairs go through the decoder in one call, each followed by
  // an LF: after a whole character or a refused pair the decoder starts
  // afresh, so the LFs cut its output into one piece per pair.
  fuzeki_fill_tables__deps: ['$FuzekiBridge'],
  fuzeki_fill_tables: function(decodedTable, encodedTable) {
    function decode(bytes) {
      return FuzekiBridge.decode(0, bytes);
    }
    var decoded = new Uint16Array(0x10000).fill(0xFFFF);
    var encoded = new Uint16Array(0x10000).fill(0xFFFF);
    // CP932 codes the NEC-selected IBM extensions (lead bytes ED and EE)
    // a second time with lead bytes FA to FC, and Windows writes those; for
    // every other character coded twice it writes the lower code.
    function isNecSelected(code) {
      return code >> 8 === 0xED || code >> 8 === 0xEE;
    }
    function give(text, code) {
      if (text.length !== 1 || text === '\uFFFD') return;
      var unit = text.charCodeAt(0);
      decoded[code] = unit;
      var held = encoded[unit];
      if (held === 0xFFFF || (isNecSelected(held) && !isNecSelected(code))) encoded[unit] = code;
    }
    for (var single = 0; single < 0x100; ++single) {
      give(decode(new Uint8Array([single])), single);
    }
    var pairs = [];
    for (var lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (var trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail !== 0x7F) pairs.push(lead << 8 | trail);
      }
    }
    var bytes = new Uint8Array(pairs.length * 3);
    pairs.forEach(function(code, i) {
      bytes[3 * i] = code >> 8;
      bytes[3 * i + 1] = code & 0xFF;
      bytes[3 * i + 2] = 0x0A;
    });
    var pieces = decode(bytes).split('\n');
    pairs.forEach(function(code, i) {
      give(pieces[i], code);
    });
    HEAPU16.set(decoded, decodedTable >> 1);
    HEAPU16.set(encoded, encodedTable >> 1);
  },

  fuzeki_host_argument_count__deps: ['$FuzekiBridge'],
  fuzeki_host_argument_count: function() {
    try {
      return FuzekiBridge.host()['argumentCount']() | 0;
    } catch (error) {
      return 0;
    }
  },

  fuzeki_host_argument__deps: ['$FuzekiBridge'],
  fuzeki_host_argument: function(index) {
    try {
      return FuzekiBridge.newText(FuzekiBridge.host()['argument'](index));
    } catch (error) {
      return 0;
    }
  },

  fuzeki_host_page_size__deps: ['$FuzekiBridge'],
  fuzeki_host_page_size: function(index) {
    try {
      var size = FuzekiBridge.host()['pageSize'](index);
      return typeof size === 'number' && size >= 0 ? size : -1;
    } catch (error) {
      return -1;
    }
  },

  // The host gives the bytes as a Uint8Array (a view of the file it read);
  // a host that cannot read them throws, and its message is the problem.
  fuzeki_host_read_page__deps: ['$FuzekiBridge'],
  fuzeki_host_read_page: function(index, offset, buffer, size) {
    FuzekiBridge.readProblem = null;
    try {
      var bytes = FuzekiBridge.host()['readPage'](index, offset, size);
      var count = Math.min(bytes.length, size);
      HEAPU8.set(count === bytes.length ? bytes : bytes.subarray(0, count), buffer);
      return count;
    } catch (error) {
      FuzekiBridge.readProblem = error && error.message ? error.message : String(error);
      return 0;
    }
  },

  fuzeki_host_read_problem__deps: ['$FuzekiBridge'],
  fuzeki_host_read_problem: function() {
    return FuzekiBridge.newText(FuzekiBridge.readProblem);
  },

  fuzeki_host_delivery_problem__deps: ['$FuzekiBridge'],
  fuzeki_host_delivery_problem: function() {
    try {
      return FuzekiBridge.newText(FuzekiBridge.host()['deliveryProblem']());
    } catch (error) {
      return FuzekiBridge.newText(FuzekiBridge.describe(error));
    }
  },

  // A box that cannot be shown is answered as its Escape key would answer
  // it: No for the question, OK for the others.
  fuzeki_host_show_box__deps: ['$FuzekiBridge', '$FuzekiMessageBox'],
  fuzeki_host_show_box: function(text, units, flags) {
    try {
      return FuzekiBridge.host()['showBox'](FuzekiBridge.units(text, units), flags) | 0;
    } catch (error) {
      return (flags & FuzekiMessageBox.MB_YESNO) ? FuzekiMessageBox.ID_NO : FuzekiMessageBox.ID_OK;
    }
  },

  fuzeki_host_deliver__deps: ['$FuzekiBridge'],
  // The record goes over as copies of its UTF-16 units and of its bytes: the
  // host makes a string of the units only if it needs one (the page does,
  // for the clipboard; see page.js).
  fuzeki_host_deliver: function(text, units, cp932, bytes) {
    try {
      var unitsCopy = HEAPU16.slice(text >> 1, (text >> 1) + units);
      var bytesCopy = HEAPU8.slice(cp932, cp932 + bytes);
      return FuzekiBridge.newText(FuzekiBridge.host()['deliver'](unitsCopy, bytesCopy));
    } catch (error) {
      return FuzekiBridge.newText(FuzekiBridge.describe(error));
    }
  },

  fuzeki_host_failure_reason__deps: ['$FuzekiBridge'],
  fuzeki_host_failure_reason: function(reason, bytes) {
    try {
      FuzekiBridge.host()['failureReason'](UTF8ToString(reason, bytes));
    } catch (error) {
      // The reason is only ever extra information.
    }
  },
});
