// Runs a test program of the browser build inside headless chromium; CTest's
// emulator for the web layer's tests, which need the browser's own decoders:
//   node run_in_chromium.mjs PROGRAM.js [ARGUMENT...]
// The program's standard output and error are passed on, its exit code
// becomes this process's. The program is loaded into an empty page as a
// classic script, with Module set up before it.
import fs from 'node:fs';
import { launchChromium } from './chromium.mjs';

const [program, ...programArguments] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: node run_in_chromium.mjs PROGRAM.js [ARGUMENT...]\n');
  process.exit(2);
}

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  let ended;
  const exitCode = new Promise((resolve) => {
    ended = resolve;
  });
  // Output and the exit travel through the same channel, in order.
  await page.exposeFunction('fuzekiOutput', (stream, text) => {
    (stream === 1 ? process.stdout : process.stderr).write(text + '\n');
  });
  await page.exposeFunction('fuzekiExit', (code) => ended(code));
  page.on('pageerror', (error) => {
    process.stderr.write(`uncaught in the page: ${error.message}\n`);
    ended(1);
  });
  page.on('crash', () => {
    process.stderr.write('the page crashed\n');
    ended(1);
  });
  await page.evaluate((args) => {
    window.Module = {
      arguments: args,
      print: (text) => window.fuzekiOutput(1, text),
      printErr: (text) => window.fuzekiOutput(2, text),
      quit: (status) => window.fuzekiExit(status),
      onAbort: () => window.fuzekiExit(134),
    };
  }, programArguments);
  await page.addScriptTag({ content: fs.readFileSync(program, 'utf8') });
  process.exitCode = await exitCode;
} finally {
  await browser.close();
}
