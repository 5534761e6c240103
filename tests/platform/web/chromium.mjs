// Debian's chromium, headless, driven by playwright-core: the browser of the
// browser edition's tests, its benchmark and its screenshots. Never a
// downloaded browser. Playwright gives every launch a fresh profile of its
// own and removes it when the browser closes.
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.FUZEKI_CHROMIUM || '/usr/bin/chromium';

export function launchChromium(extraArgs = []) {
  const args = ['--disable-gpu', '--disable-quic', ...extraArgs];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}
