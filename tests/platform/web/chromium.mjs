// Debian's chromium, headless, driven by playwright-core: the browser of the
// browser edition's tests, its benchmark and its screenshots. Never a
// downloaded browser. Playwright gives every launch a fresh profile of its
// own and removes it when the browser closes.
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.FUZEKI_CHROMIUM || '/usr/bin/chromium';

function chromiumArgs(extraArgs) {
  const args = ['--disable-gpu', '--disable-quic', ...extraArgs];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function launchChromium(extraArgs = []) {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: chromiumArgs(extraArgs) });
}

// A browser with the unpacked extension in `folder` loaded, in a profile in
// `profile` (an extension needs a persistent one). `options` go to
// playwright's launchPersistentContext.
export function launchChromiumWithExtension(folder, profile, options = {}) {
  const args = chromiumArgs([`--disable-extensions-except=${folder}`, `--load-extension=${folder}`]);
  return chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, headless: true, args, ...options });
}
