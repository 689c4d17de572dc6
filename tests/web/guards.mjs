// SPDX-License-Identifier: MIT
// The page's guards, attacked as a hostile device or network would:
//  - a gamepad that reports 200 axes and 200 buttons: the game goes on, its
//    A button still starts a level, and nothing writes past the glue's
//    64-entry records (which would stop the game with "memory access out
//    of bounds");
//  - the game's .js, .wasm or .data stalled before its headers or after
//    100 kB, a .js, .wasm or .data shorter than its Content-Length, and an
//    empty .js: one line on the page naming the file, no blank page for ever
//    (a short .js the script element's own error names).
// The network is a server of the test's own, on 127.0.0.1, that serves the
// site as it is except for the one file each case spoils.
//
//   node guards.mjs SITE_DIR          (browser_test.mjs runs it too)
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, failures, launchBrowser, openGame, padAStartsLevel, WAIT_MS } from './harness.mjs';

const PART = 100 * 1024;
// The page's watchdog waits this long for a byte before it speaks.
const QUIET_MS = 15000;

const quiet = (file) => new RegExp(`^The game could not start: ${file.replace(/\./g, '\\.')} is not arriving; check the connection\\.$`);
const short = (file, of) => new RegExp(`^The game could not start: ${file.replace(/\./g, '\\.')} ended short \\(${of}\\); check the connection\\.$`);

// Each case: the file it spoils, how, and the line the page must show. How
// much of a short file came before the browser gave up on it is the
// browser's affair (chromium passes on none of it), so only the length
// promised is known for sure.
function loadingCases(site) {
  const size = (file) => readFileSync(join(site, file)).length;
  return [
    { name: 'js-before-headers', file: 'brelvane-shooter.js', how: 'stall', line: quiet('brelvane-shooter.js') },
    { name: 'js-after-100k', file: 'brelvane-shooter.js', how: 'stall-after', line: quiet('brelvane-shooter.js') },
    { name: 'js-empty', file: 'brelvane-shooter.js', how: 'empty', line: short('brelvane-shooter.js', 'it started nothing') },
    { name: 'js-short', file: 'brelvane-shooter.js', how: 'short', line: /^The game could not start: brelvane-shooter\.js (did not load|ended short .*)\.$/ },
    { name: 'wasm-before-headers', file: 'brelvane-shooter.wasm', how: 'stall', line: quiet('brelvane-shooter.wasm') },
    { name: 'wasm-after-100k', file: 'brelvane-shooter.wasm', how: 'stall-after', line: quiet('brelvane-shooter.wasm') },
    { name: 'wasm-short', file: 'brelvane-shooter.wasm', how: 'short',
      line: short('brelvane-shooter.wasm', `\\d+ of ${size('brelvane-shooter.wasm')} bytes`) },
    { name: 'data-before-headers', file: 'brelvane-shooter.data', how: 'stall', line: quiet('brelvane-shooter.data') },
    { name: 'data-after-100k', file: 'brelvane-shooter.data', how: 'stall-after', line: quiet('brelvane-shooter.data') },
    { name: 'data-short', file: 'brelvane-shooter.data', how: 'short',
      line: short('brelvane-shooter.data', `\\d+( of ${size('brelvane-shooter.data')})? bytes`) },
  ];
}

const TYPES = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', data: 'application/octet-stream', png: 'image/png' };

// The site under /CASE/ for every case (and /plain/), each spoiling its own
// file. The spoilt answers are written on the socket itself, so that a
// length can be promised and not kept.
function spoilingServer(site, cases) {
  const byName = new Map(cases.map((c) => [c.name, c]));
  const held = new Set();
  const server = createServer((request, response) => {
    const [, name, file = ''] = request.url.split('?')[0].split('/');
    let body;
    try {
      body = readFileSync(join(site, file || 'index.html'));
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = TYPES[(file || 'index.html').split('.').pop()] || 'application/octet-stream';
    const spoilt = byName.get(name);
    if (!spoilt || spoilt.file !== file) {
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-store' });
      response.end(body);
      return;
    }
    const socket = response.socket;
    held.add(socket);
    socket.on('close', () => held.delete(socket));
    const head = (length) => `HTTP/1.1 200 OK\r\nContent-Type: ${type}\r\nContent-Length: ${length}\r\n` +
      'Cache-Control: no-store\r\nConnection: close\r\n\r\n';
    if (spoilt.how === 'stall') return;  // never a header
    if (spoilt.how === 'empty') { socket.end(head(0)); return; }
    socket.write(head(body.length));
    socket.write(body.subarray(0, PART));
    if (spoilt.how === 'short') socket.end();
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => { for (const socket of held) socket.destroy(); server.close(); },
    }));
  });
}

async function loadingCase(browser, url, spoilt) {
  // A context of its own: no cache or worker of another case answers.
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const start = Date.now();
    await page.goto(`${url}${spoilt.name}/index.html`, { waitUntil: 'domcontentloaded' });
    const shown = await page.waitForFunction(() => !document.getElementById('message').hidden,
      { timeout: QUIET_MS + WAIT_MS }).then(() => true, () => false);
    const seconds = (Date.now() - start) / 1000;
    const text = await page.evaluate(() => document.getElementById('message-text').textContent);
    const failure = await page.evaluate(() => document.getElementById('message').classList.contains('failure'));
    check(shown && failure && spoilt.line.test(text),
      `${spoilt.name}: one line names the file ("${text}", after ${seconds.toFixed(1)} s)`);
    if (spoilt.how.startsWith('stall')) {
      check(seconds >= QUIET_MS / 1000, `${spoilt.name}: said only after ${QUIET_MS / 1000} s without a byte`);
    }
  } finally {
    await context.close();
  }
}

// A pad of 200 axes and 200 buttons: the game keeps running, and its A
// button (the first) still starts a level.
async function bigPad(browser, url) {
  const label = 'a pad of 200 axes and 200 buttons';
  const before = failures.length;
  const page = await openGame(browser, `${url}plain/index.html`, label);
  await page.evaluate(() => {
    const pad = window.__pad;
    pad.axes = Array.from({ length: 200 }, () => 0.5);
    pad.buttons = Array.from({ length: 200 }, (_, i) => ({ pressed: i >= 64, touched: i >= 64, value: i >= 64 ? 1 : 0 }));
  });
  const started = await padAStartsLevel(page);
  const message = await page.evaluate(() => (document.getElementById('message').hidden ? ''
    : document.getElementById('message-text').textContent));
  const errors = failures.slice(before).join('; ') || 'no page error';
  check(started && message === '' && failures.length === before,
    `${label}: the game goes on and A starts a level (${started ? 'started' : 'no level'}; ${message || 'no message'}; ${errors})`);
  await page.close();
}

export async function pageGuards(site) {
  const cases = loadingCases(site);
  const server = await spoilingServer(site, cases);
  const browser = await launchBrowser();
  try {
    await bigPad(browser, server.url);
    await Promise.all(cases.map((spoilt) => loadingCase(browser, server.url, spoilt)));
  } finally {
    await browser.close();
    server.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [site] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node guards.mjs SITE_DIR');
    process.exit(2);
  }
  pageGuards(site).then(() => {
    if (failures.length > 0) {
      console.error(`guards: ${failures.length} failures:\n  ${failures.join('\n  ')}`);
      process.exit(1);
    }
    console.log('guards: all checks passed');
  }, (error) => {
    console.error(`guards: ${error.stack || error}`);
    process.exit(1);
  });
}
