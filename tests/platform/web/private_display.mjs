// A private Xvfb display of its own number, for a browser whose clipboard and
// windows the tests reach through X (xclip, xdotool). It never resets, so
// that a client may connect right after another has gone, and it ends with
// the test's process when that ends before stopping it.
import { spawn } from 'node:child_process';

import { TIMEOUT } from './browser_driver.mjs';

export function startDisplay() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', '-screen', '0', '1600x1200x24'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error('Xvfb did not report its display'));
    }, TIMEOUT);
    let reported = '';
    server.stdio[3].on('data', (chunk) => {
      reported += chunk;
      if (!reported.endsWith('\n')) return;
      clearTimeout(timer);
      const ended = new Promise((resolve) => server.once('exit', resolve));
      const stopWithProcess = () => server.kill();
      process.once('exit', stopWithProcess);
      ended.then(() => process.removeListener('exit', stopWithProcess));
      resolve({
        name: `:${reported.trim()}`,
        async stop() {
          if (server.exitCode === null && server.signalCode === null) server.kill();
          await ended;
        },
      });
    });
    server.once('error', reject);
    server.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended (${code ?? signal}) before reporting its display`));
    });
  });
}
