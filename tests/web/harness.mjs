// SPDX-License-Identifier: MIT
// What every group of the browser test shares: the record of checks, the
// native picture's reader, the page's instrumentation and the waits on what
// it presents, and the server and browser it all runs in. Each group of
// checks is a module of its own beside this one (browser_test.mjs runs them).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { frameAfterNow } from './clock.mjs';

export const W = 800;
export const H = 600;
export const BAR = 40;
export const failures = [];
export const figures = [];

// While a game is played for its checks (playUntilChecked), they are held
// back until it is known whether an enemy ended that game first.
let heldBack = null;

export function check(ok, what) {
  if (heldBack) {
    heldBack.push([ok, what]);
    return;
  }
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// --- the native picture ------------------------------------------------------

// An 8-bit RGBA PNG, as the replay tool writes them, as rows of RGBA bytes.
export function decodePng(file) {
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
// gives the page a standard gamepad whose buttons the test sets. A present
// puts the boxes that changed, each with putImageData, all within one
// animation callback: the boxes are copied into a picture of the canvas as
// the page shows it (window.__shown), and once the callback's work is done
// that picture is one frame. Setting the canvas's size clears the canvas,
// and the picture with it (to alpha 0, which no present sends), so a present
// that fails to send all after a clear shows as a hole.
export function instrumentPage() {
  const frames = [];
  window.__frames = frames;
  window.__shown = null;
  const white = (d, i) => d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255;
  // The window rule, written again from its description (not the game's
  // code): the largest whole 4:3 picture, centred; each pixel shows the
  // frame pixel under its centre.
  const rule = {
    picture(width, height) {
      const q = Math.max(0, Math.min(Math.floor(width / 4), Math.floor(height / 3)));
      return { x: Math.floor((width - 4 * q) / 2), y: Math.floor((height - 3 * q) / 2), w: 4 * q, h: 3 * q };
    },
    nearest: (i, source, target) => Math.floor(((2 * i + 1) * source) / (2 * target)),
    // The elements of `selector` shown on the page whose boxes meet the
    // picture's (the canvas's box less the bars, in CSS pixels).
    over(selector) {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      const p = rule.picture(canvas.width, canvas.height);
      const k = box.width / canvas.width;
      const left = box.left + p.x * k;
      const top = box.top + p.y * k;
      const right = left + p.w * k;
      const bottom = top + p.h * k;
      const shown = [...document.querySelectorAll(selector)].filter((el) => el.getClientRects().length > 0);
      const meets = (a) => a.left < right && a.right > left && a.top < bottom && a.bottom > top;
      return { shown, over: shown.filter((el) => meets(el.getBoundingClientRect())) };
    },
  };
  window.__rule = rule;
  // The ship, in frame pixels: the only white run as long as 50 frame
  // pixels are shown (at 1x, 50 canvas pixels). Rows are scanned a frame
  // row apart at most.
  function findShip(shown) {
    const { width, data } = shown;
    const p = rule.picture(width, shown.height);
    if (p.w === 0) return null;
    const scale = p.w / 800;
    const long = Math.max(1, Math.floor(50 * scale));
    const step = Math.max(1, Math.floor(scale));
    for (let y = p.y + Math.ceil(60 * scale); y < p.y + p.h; y += step) {
      let run = 0;
      for (let x = p.x; x < p.x + p.w; ++x) {
        run = white(data, (y * width + x) * 4) ? run + 1 : 0;
        if (run === long) {
          return { x: rule.nearest(x - long + 1 - p.x, 800, p.w), y: rule.nearest(y - p.y, 600, p.h) };
        }
      }
    }
    return null;
  }
  // The game-over screen: no ship, and its title's red across the middle
  // (3,820 frame pixels of exactly red at 1x; a red enemy is 1,200 and is
  // never drawn without the ship).
  const RED_TITLE = 2000;
  function gameOverShown(shown) {
    const p = rule.picture(shown.width, shown.height);
    if (p.w === 0) return false;
    let red = 0;
    for (let y = 190; y < 250; ++y) {
      const row = p.y + Math.floor(((y + 0.5) * p.h) / 600);
      for (let x = 200; x < 600; ++x) {
        const i = (row * shown.width + p.x + Math.floor(((x + 0.5) * p.w) / 800)) * 4;
        if (shown.data[i] === 255 && shown.data[i + 1] === 0 && shown.data[i + 2] === 0) ++red;
      }
    }
    return red >= RED_TITLE;
  }
  // How many times the game-over screen has come up.
  window.__gamesEnded = 0;
  const shownFor = (canvas) => {
    const { width, height } = canvas;
    if (!window.__shown || window.__shown.width !== width || window.__shown.height !== height) {
      window.__shown = { width, height, data: new Uint8ClampedArray(width * height * 4) };
    }
    return window.__shown;
  };
  for (const side of ['width', 'height']) {
    const property = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, side);
    Object.defineProperty(HTMLCanvasElement.prototype, side, {
      ...property,
      set(value) {
        property.set.call(this, value);
        if (this.id === 'canvas') shownFor(this).data.fill(0);
      },
    });
  }
  let presenting = false;
  let sent = 0;
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x = 0, y = 0, w = image.width, h = image.height) {
    const shown = shownFor(this.canvas);
    sent += w * h;
    const left = Math.max(0, x + dx);
    const right = Math.min(shown.width, x + dx + w, image.width + dx);
    for (let row = Math.max(0, y + dy); row < Math.min(shown.height, y + dy + h, image.height + dy); ++row) {
      const from = ((row - dy) * image.width + (left - dx)) * 4;
      shown.data.set(image.data.subarray(from, from + (right - left) * 4), (row * shown.width + left) * 4);
    }
    if (!presenting) {
      presenting = true;
      queueMicrotask(() => {
        presenting = false;
        const ship = findShip(window.__shown);
        const over = !ship && gameOverShown(window.__shown);
        if (over && !frames.at(-1)?.over) ++window.__gamesEnded;
        frames.push({ t: performance.now(), ship, over, sent });
        sent = 0;
      });
    }
    return original.call(this, image, dx, dy, x, y, w, h);
  };
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.__pad = {
    id: 'Brelvane test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: 0, axes: [0, 0, 0, 0], buttons,
  };
  navigator.getGamepads = () => (window.__padConnected ? [window.__pad, null, null, null] : [null, null, null, null]);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// How long a state may take to come before a wait fails: generous, since
// load only slows the page down, and a wait ends as soon as its state comes.
export const WAIT_MS = 30000;

export async function frameCount(page) {
  return page.evaluate(() => window.__frames.length);
}

// Waits until `frames` more frames have been presented. A frame that changes
// nothing is not sent to the canvas (only what changed reaches the window),
// so on a still screen no more come: the wait then ends once that many
// frames' time, three times over, has passed since it began and since the
// last frame that was sent.
export async function waitFrames(page, frames) {
  const start = await frameCount(page);
  const began = await page.evaluate(() => performance.now());
  await page.waitForFunction((n, quiet, since) => {
    const now = performance.now();
    const last = window.__frames.length > 0 ? window.__frames[window.__frames.length - 1].t : 0;
    return window.__frames.length >= n || (now - since >= quiet && now - last >= quiet);
  }, { timeout: WAIT_MS }, start + frames, frames * 50, began);
}

// Waits, up to WAIT_MS, until `test()` (async) holds; then whether it does.
// A wait in play gives up once the game-over screen shows: an enemy ended
// the game, and the checks of that game are void (playUntilChecked).
export async function becomes(page, test) {
  const until = Date.now() + WAIT_MS;
  for (;;) {
    if (await test()) return true;
    if (Date.now() >= until || (await gameOverShown(page))) return false;
    await sleep(50);
  }
}

// The same for the last presented picture passing `test`.
export const pictureBecomes = (page, test) => becomes(page, async () => test(await lastFrame(page)));

const gamesEnded = (page) => page.evaluate(() => window.__gamesEnded);
export const gameOverShown = (page) => page.evaluate(() => Boolean(window.__frames.at(-1)?.over));

// A game has 1 hit point, so an enemy can end it before the checks of play
// are made, the more likely the slower the machine runs the test. `play`
// is therefore played in up to `games` games: when the game-over screen came
// up during one, its checks are dropped, R goes back to level select and
// `play` starts again from there. Only the checks of a game that no enemy
// ended count, so a fault is never retried away: it fails in every game.
export async function playUntilChecked(page, label, play, { games = 5, back = (p) => p.keyboard.press('r') } = {}) {
  for (let game = 1; game <= games; ++game) {
    const ended = await gamesEnded(page);
    heldBack = [];
    let error = null;
    try {
      await play();
    } catch (thrown) {
      error = thrown;
    }
    const results = heldBack;
    heldBack = null;
    if ((await gamesEnded(page)) === ended) {
      for (const [ok, what] of results) check(ok, what);
      if (error) throw error;
      return;
    }
    figures.push(`${label}: an enemy ended game ${game} before its checks were made; R, and a new game`);
    await page.waitForFunction(() => window.__frames.at(-1)?.over, { timeout: WAIT_MS });
    const before = await frameCount(page);
    await back(page);
    await page.waitForFunction((n) => window.__frames.slice(n).some((f) => !f.ship && !f.over),
      { timeout: WAIT_MS }, before);
  }
  check(false, `${label}: an enemy ended each of ${games} games before the checks of play were made`);
}

// What the picture is once the game has had time to answer (a few frames).
export async function settledPicture(page) {
  for (let i = 0; i < 3; ++i) await frameAfterNow(page);
  return lastFrame(page);
}

// The pixels of the last presented frame, as RGBA bytes.
export async function lastFrame(page) {
  const b64 = await page.evaluate(() => {
    const last = window.__shown;
    let s = '';
    for (let i = 0; i < last.data.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, last.data.subarray(i, i + 0x8000));
    }
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

export function pixel(frame, x, y) {
  const i = (y * W + x) * 4;
  return [frame[i], frame[i + 1], frame[i + 2]];
}

// How many pixels of the area have exactly that colour.
export function countColour(frame, [r, g, b], x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const [pr, pg, pb] = pixel(frame, x, y);
      if (pr === r && pg === g && pb === b) ++n;
    }
  }
  return n;
}

export const YELLOW = [255, 255, 0];
export const RED = [255, 0, 0];
export const WHITE = [255, 255, 255];
export const BLACK = [0, 0, 0];
// Inside the shop's amulet icon (yellow, 40 x 60 at 230, 180, white-edged).
export const shopOpen = (frame) => countColour(frame, YELLOW, 235, 185, 265, 235) === 30 * 50;
// The shop's tip panel, where "Not Enough Points!" is written in red.
export const tipShown = (frame) => countColour(frame, RED, 250, 500, 550, 540) > 50;


// A fresh page of the game, with `before` (functions) run in it ahead of the
// page's own scripts, as the instrumentation is; once it has presented a frame.
export async function openGame(browser, url, label, before = []) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push(`${label}: page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`${label}: console error: ${message.text()}`);
  });
  // The page's strip of buttons (40 px) stands above the canvas: the canvas
  // is then 800 x 600, the picture at 1x.
  await page.setViewport({ width: W, height: H + BAR });
  for (const script of before) await page.evaluateOnNewDocument(script);
  await page.evaluateOnNewDocument(instrumentPage);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__frames.length > 0, { timeout: WAIT_MS });
  return page;
}


// Connects the page's test pad (window.__pad as it is then), as a browser
// announces a pad once one of its buttons was pressed.
export async function connectPad(page) {
  await page.evaluate(() => {
    window.__padConnected = true;
    const event = new Event('gamepadconnected');
    event.gamepad = window.__pad;
    window.dispatchEvent(event);
  });
}

// Connects the test pad, presses its A button and lets go a frame later;
// then whether a level started (the ship is drawn).
export async function padAStartsLevel(page) {
  await connectPad(page);
  await frameAfterNow(page);
  const press = (down) => page.evaluate((d) => {
    const a = window.__pad.buttons[0];
    a.pressed = d;
    a.value = d ? 1 : 0;
    window.__pad.timestamp += 1;
  }, down);
  await press(true);
  await frameAfterNow(page);
  await press(false);
  return page.waitForFunction(() => window.__frames.at(-1).ship, { timeout: WAIT_MS })
    .then(() => true, () => false);
}

export function serve(dir) {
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


// Debian's chromium, headless, with `flags` added. The network flags keep
// chromium from calling out, which this test never needs. Its sandbox cannot
// start as root, and only there is it turned off.
export async function launchBrowser(flags = []) {
  const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', ...flags];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
}
