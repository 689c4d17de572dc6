// SPDX-License-Identifier: MIT
// The web build in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, loading the site from python3's http.server on 127.0.0.1.
//
//   node browser_test.mjs SITE_DIR LEVEL_SELECT_PNG
//
// LEVEL_SELECT_PNG is the native build's offscreen frame of the level select
// (the replay tool's capture of docs/screens/level-select.json). Every check
// runs twice: with the browser's animation callbacks at the display's rate,
// and unbounded (chromium's frame-rate limit off). Each picture is seen as it
// is presented: the page's putImageData is wrapped before the game loads, so
// the test reads the frames themselves, not the canvas at some moment. A
// frame that changes nothing presents nothing (the game sends the window
// only what changed), so the frames are counted only while the ship moves.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [siteDir, levelSelectPng] = process.argv.slice(2);
if (!siteDir || !levelSelectPng) {
  console.error('usage: node browser_test.mjs SITE_DIR LEVEL_SELECT_PNG');
  process.exit(2);
}
const W = 800;
const H = 600;
const failures = [];
const figures = [];

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// --- the native picture ------------------------------------------------------

// An 8-bit RGBA PNG, as the replay tool writes them, as rows of RGBA bytes.
function decodePng(file) {
  const bytes = readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) throw new Error(`${file}: not an 8-bit RGBA PNG`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= 4 ? out[y * stride + i - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y > 0 ? out[(y - 1) * stride + i - 4] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, pixels: out };
}

// --- the page ----------------------------------------------------------------

// Runs in the page before its scripts: records every presented frame, and
// gives the page a standard gamepad whose buttons the test sets.
function instrumentPage() {
  const frames = [];
  window.__frames = frames;
  window.__last = null;
  const white = (d, i) => d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255;
  // The ship: the only white run 50 pixels long.
  function findShip(d) {
    for (let y = 60; y < 600; ++y) {
      let run = 0;
      for (let x = 0; x < 800; ++x) {
        run = white(d, (y * 800 + x) * 4) ? run + 1 : 0;
        if (run === 50) return { x: x - 49, y };
      }
    }
    return null;
  }
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const d = image.data;
    frames.push({ t: performance.now(), ship: image.width === 800 ? findShip(d) : null });
    window.__last = { width: image.width, height: image.height, data: d.slice() };
    return original.call(this, image, ...rest);
  };
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.__pad = {
    id: 'Brelvane test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: 0, axes: [0, 0, 0, 0], buttons,
  };
  navigator.getGamepads = () => (window.__padConnected ? [window.__pad, null, null, null] : [null, null, null, null]);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function frameCount(page) {
  return page.evaluate(() => window.__frames.length);
}

// Waits until `frames` more frames have been presented. A frame that changes
// nothing is not sent to the canvas (only what changed reaches the window),
// so on a still screen no more come: the wait then ends once that many
// frames' time, three times over, has passed since it began and since the
// last frame that was sent.
async function waitFrames(page, frames) {
  const start = await frameCount(page);
  const began = await page.evaluate(() => performance.now());
  await page.waitForFunction((n, quiet, since) => {
    const now = performance.now();
    const last = window.__frames.length > 0 ? window.__frames[window.__frames.length - 1].t : 0;
    return window.__frames.length >= n || (now - since >= quiet && now - last >= quiet);
  }, { timeout: 10000 }, start + frames, frames * 50, began);
}

// Waits, up to 3 s, until the last presented picture passes `test`; then
// whether it does.
async function pictureBecomes(page, test) {
  for (let waited = 0; waited < 3000; waited += 50) {
    if (test(await lastFrame(page))) return true;
    await sleep(50);
  }
  return test(await lastFrame(page));
}

// What the picture is once the game has had time to answer (a few frames).
async function settledPicture(page) {
  await sleep(250);
  return lastFrame(page);
}

// The pixels of the last presented frame, as RGBA bytes.
async function lastFrame(page) {
  const b64 = await page.evaluate(() => {
    const last = window.__last;
    let s = '';
    for (let i = 0; i < last.data.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, last.data.subarray(i, i + 0x8000));
    }
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

function pixel(frame, x, y) {
  const i = (y * W + x) * 4;
  return [frame[i], frame[i + 1], frame[i + 2]];
}

// How many pixels of the area have exactly that colour.
function countColour(frame, [r, g, b], x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const [pr, pg, pb] = pixel(frame, x, y);
      if (pr === r && pg === g && pb === b) ++n;
    }
  }
  return n;
}

const YELLOW = [255, 255, 0];
const RED = [255, 0, 0];
const WHITE = [255, 255, 255];
// Inside the shop's amulet icon (yellow, 40 x 60 at 230, 180, white-edged).
const shopOpen = (frame) => countColour(frame, YELLOW, 235, 185, 265, 235) === 30 * 50;
// The shop's tip panel, where "Not Enough Points!" is written in red.
const tipShown = (frame) => countColour(frame, RED, 250, 500, 550, 540) > 50;


// --- the checks ----------------------------------------------------------------

async function levelSelectMatches(page, label) {
  const native = decodePng(levelSelectPng);
  const frame = await lastFrame(page);
  const differing = [];
  let worst = 0;
  for (let y = 0; y < H; ++y) {
    for (let x = 0; x < W; ++x) {
      const i = (y * W + x) * 4;
      const d = Math.max(...[0, 1, 2].map((c) => Math.abs(frame[i + c] - native.pixels[i + c])));
      if (d > 0) differing.push(`(${x},${y}) ${d}`);
      worst = Math.max(worst, d);
    }
  }
  if (differing.length > 0) console.log(`     ${differing.length} pixels differ: ${differing.slice(0, 40).join(' ')}`);
  check(native.width === W && native.height === H && worst <= 2,
    `${label}: the level select equals the native frame within 2 levels (${differing.length} pixels differ, by at most ${worst})`);
}

// The button, F11 and Alt+Enter each toggle the canvas's full screen. Keys
// are held a moment, as fingers do: SDL asks the browser for full screen when
// the next key event comes in after the frame that saw the key.
async function fullScreenToggles(page, label) {
  const full = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
  const hold = async (keys) => {
    for (const key of keys) await page.keyboard.down(key);
    await sleep(100);
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
    await sleep(300);
  };
  const seen = [];
  await page.click('#full-screen');
  await sleep(300);
  seen.push(await full());
  await hold(['F11']);
  seen.push(await full());
  await hold(['F11']);
  seen.push(await full());
  await hold(['Alt', 'Enter']);
  seen.push(await full());
  await hold(['Alt', 'Enter']);
  seen.push(await full());
  await hold(['F11']);
  seen.push(await full());
  check(JSON.stringify(seen) === JSON.stringify(['canvas', null, 'canvas', null, 'canvas', null]),
    `${label}: the button, F11 and Alt+Enter toggle full screen (${seen.join(', ')})`);
}

async function shipMovesSevenAFrame(page, label, unbounded) {
  await page.keyboard.press('1');
  await settledPicture(page);
  const before = await frameCount(page);
  // 0.8 s: about 48 frames, short of the right edge (53 from the middle).
  const counting = callbackRate(page);
  await page.keyboard.down('d');
  await sleep(800);
  await page.keyboard.up('d');
  const callbacks = await counting;
  figures.push(`${label}: ${callbacks.toFixed(0)} animation callbacks a second while the ship moved`);
  if (unbounded) check(callbacks > 70, `${label}: the callbacks come unbounded (${callbacks.toFixed(0)} a second)`);
  await sleep(250);
  const frames = await page.evaluate((n) => window.__frames.slice(n), before);
  const ships = frames.filter((f) => f.ship);
  check(ships.length === frames.length && ships.length > 0, `${label}: 1 starts a level (the ship is shown)`);
  // From the first frame that moved to the last: 7 pixels every frame.
  const steps = [];
  for (let i = 1; i < ships.length; ++i) steps.push({ dx: ships[i].ship.x - ships[i - 1].ship.x, t: ships[i].t });
  const first = steps.findIndex((s) => s.dx !== 0);
  let last = steps.length - 1;
  while (last >= 0 && steps[last].dx === 0) --last;
  const moving = first >= 0 ? steps.slice(first, last + 1) : [];
  check(moving.length >= 10 && moving.every((s) => s.dx === 7),
    `${label}: held D moves the ship 7 px every frame (${moving.length} frames: ${[...new Set(moving.map((s) => s.dx))].join(', ')} px)`);
  if (moving.length >= 2) {
    const rate = ((moving.length - 1) * 1000) / (moving[moving.length - 1].t - moving[0].t);
    figures.push(`${label}: ${rate.toFixed(1)} frames a second while the ship moved`);
    // A frame runs up to a quarter period early, or late until the next
    // callback (10 ms apart when unbounded here), so the first and last of
    // some 48 move the measured rate by up to 3 %; a frame at every callback
    // would be 90 and more.
    check(rate <= 62 && rate >= 40, `${label}: at 60 frames a second (${rate.toFixed(1)})`);
  }
  return ships[ships.length - 1].ship;
}

async function spaceFires(page, label, ship) {
  // The default fire direction is up: a 5 x 15 white bullet leaves the
  // ship's top middle and climbs 10 px a frame.
  const column = ship.x + 23;
  const above = (frame) => countColour(frame, WHITE, column, 60, column + 5, ship.y);
  const before = above(await lastFrame(page));
  await page.keyboard.press(' ');
  await waitFrames(page, 3);  // the bullet moves: every frame presents
  const after = above(await lastFrame(page));
  check(before === 0 && after === 5 * 15, `${label}: Space fires a bullet from the ship (${before} -> ${after} px)`);
}

async function shopKeys(page, label) {
  check(!shopOpen(await settledPicture(page)), `${label}: the shop is closed during play`);
  await page.keyboard.press('p');
  check(await pictureBecomes(page, shopOpen), `${label}: P opens the shop`);
  check(!tipShown(await settledPicture(page)), `${label}: no tip before B`);
  await page.keyboard.press('b');
  check(await pictureBecomes(page, tipShown), `${label}: B with no points says so in the shop's tip`);
  await page.keyboard.press('p');
  check(await pictureBecomes(page, (frame) => !shopOpen(frame)), `${label}: P closes the shop`);
}

async function hidingOpensShop(page, label) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(250);
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
    window.dispatchEvent(new FocusEvent('focus'));
  });
  check(await pictureBecomes(page, shopOpen), `${label}: hiding the page during play opens the shop`);
}

async function escapeEnds(page, label) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 5000 });
  const text = await page.evaluate(() => document.getElementById('message').innerText);
  // A loop still running would answer P (the shop was open) with new frames.
  const frames = await frameCount(page);
  await page.keyboard.press('p');
  await sleep(300);
  check(/The game has ended\./.test(text) && /Play again/.test(text) && (await frameCount(page)) === frames,
    `${label}: Escape stops the loop and the page says the game has ended ("${text.replace(/\s+/g, ' ')}")`);
}

// The animation callbacks' own rate over 0.8 s, to show what each
// configuration gives the game.
async function callbackRate(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let calls = 0;
    const start = performance.now();
    const tick = (now) => {
      ++calls;
      if (now - start < 800) requestAnimationFrame(tick);
      else resolve((calls * 1000) / (now - start));
    };
    requestAnimationFrame(tick);
  }));
}

// A file of the game that does not load: one clear line on the page.
async function failureShown(browser, url, missing) {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => (request.url().endsWith(missing) ? request.abort() : request.continue()));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 10000 });
  const shown = await page.evaluate(() => ({
    text: document.getElementById('message-text').textContent,
    failure: document.getElementById('message').classList.contains('failure'),
  }));
  check(shown.failure && /^The game could not start: /.test(shown.text) && !shown.text.includes('\n'),
    `without ${missing}: one line on the page ("${shown.text}")`);
  await page.close();
}

async function padStartsLevel(browser, url, label) {
  const page = await openGame(browser, url, label);
  await page.evaluate(() => {
    window.__padConnected = true;
    const event = new Event('gamepadconnected');
    event.gamepad = window.__pad;
    window.dispatchEvent(event);
  });
  await sleep(250);
  const press = (down) => page.evaluate((d) => {
    const a = window.__pad.buttons[0];
    a.pressed = d;
    a.value = d ? 1 : 0;
    window.__pad.timestamp += 1;
  }, down);
  await press(true);
  await sleep(250);
  await press(false);
  await sleep(250);
  const last = await page.evaluate(() => window.__frames[window.__frames.length - 1].ship);
  check(last !== null, `${label}: a standard gamepad's A starts a level`);
  await page.close();
}

async function openGame(browser, url, label) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push(`${label}: page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`${label}: console error: ${message.text()}`);
  });
  await page.setViewport({ width: W, height: H });
  await page.evaluateOnNewDocument(instrumentPage);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__frames.length > 0, { timeout: 10000 });
  return page;
}

// --- the run ---------------------------------------------------------------------

function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, '0'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
  });
}

const CONFIGURATIONS = [
  { label: 'display rate', flags: [] },
  { label: 'unbounded', flags: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] },
];

async function run() {
  const { server, url } = await serve(siteDir);
  try {
    for (const { label, flags } of CONFIGURATIONS) {
      // The network flags keep chromium from calling out, which this test
      // never needs. Its sandbox cannot start as root, and only there is it
      // turned off.
      const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--disable-quic', ...flags];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
      });
      try {
        const page = await openGame(browser, url, label);
        const first = await page.evaluate(() => window.__frames[0].t);
        figures.push(`${label}: first frame ${first.toFixed(0)} ms after the navigation started`);
        await levelSelectMatches(page, label);
        await fullScreenToggles(page, label);
        const ship = await shipMovesSevenAFrame(page, label, flags.length > 0);
        await spaceFires(page, label, ship);
        await shopKeys(page, label);
        await hidingOpensShop(page, label);
        await escapeEnds(page, label);
        await page.close();
        await padStartsLevel(browser, url, label);
        if (flags.length === 0) {
          await failureShown(browser, url, 'brelvane-shooter.wasm');
          await failureShown(browser, url, 'brelvane-shooter.data');
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.kill();
  }
  for (const figure of figures) console.log(`     ${figure}`);
  if (failures.length > 0) {
    console.error(`browser_test: ${failures.length} failures:\n  ${failures.join('\n  ')}`);
    process.exit(1);
  }
  console.log('browser_test: all checks passed');
}

run().catch((error) => {
  console.error(`browser_test: ${error.stack || error}`);
  process.exit(1);
});
