// The converter's module (fuzeki.js, as emscripten writes it), loaded once
// and prepared for runs.
import createFuzeki from 'fuzeki-core';

export function loadCore() {
  return createFuzeki().then(function (module) {
    module._fuzeki_prepare();
    return module;
  });
}
