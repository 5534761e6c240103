// A host for the web layer's unit tests (linked with --pre-js): each test
// describes the files and answers, and reads back what the layer asked.
//   Module.useTestHost({names: [...], pages: [latin1 string or null, ...],
//                       answer: 6, deliveryProblem: null, refusal: null,
//                       failing: ['showBox', ...]})
// Functions named in `failing` throw. The log is Module.testLog.
Module['useTestHost'] = function (config) {
  var log = {boxes: [], records: [], reasons: [], reads: 0};
  var pages = (config.pages || []).map(function (page) {
    if (page === null) return null;
    var bytes = new Uint8Array(page.length);
    for (var i = 0; i < page.length; ++i) bytes[i] = page.charCodeAt(i);
    return bytes;
  });
  function guard(name, work) {
    return function () {
      if ((config.failing || []).indexOf(name) >= 0) throw new Error(name + ' failed on purpose');
      return work.apply(null, arguments);
    };
  }
  Module['fuzekiHost'] = {
    argumentCount: guard('argumentCount', function () { return (config.names || []).length; }),
    argument: guard('argument', function (index) { return config.names[index]; }),
    pageSize: guard('pageSize', function (index) { return pages[index] ? pages[index].length : -1; }),
    readPage: guard('readPage', function (index, offset, size) {
      log.reads += 1;
      return pages[index].subarray(offset, offset + size);
    }),
    deliveryProblem: guard('deliveryProblem', function () { return config.deliveryProblem || null; }),
    showBox: guard('showBox', function (text, flags) {
      log.boxes.push({text: text, flags: flags});
      return flags & 0x04 ? config.answer : 1;
    }),
    deliver: guard('deliver', function (units, bytes) {
      log.records.push({text: new TextDecoder('utf-16le').decode(units), bytes: bytes});
      return config.refusal || null;
    }),
    failureReason: guard('failureReason', function (text) { log.reasons.push({text: text}); }),
  };
  Module['testLog'] = log;
};
