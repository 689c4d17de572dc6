// SPDX-License-Identifier: MIT
// The canvas at every pixel ratio and size: it holds its CSS box times the
// display's pixel ratio, rounded, and shows in them what a desktop window of
// that many pixels shows (the largest whole 4:3 picture, centred,
// nearest-neighbour, black around it). The canvas itself is read, so that
// whatever reached it counts, and compared with the native level-select
// frame scaled by the window rule. The sizes follow one another on one page,
// as resizes, rotations and moves to another screen do; a box under one
// pixel (a viewport 1 px wide, an iframe collapsed to height 0) must show
// black, keep the game going and give the picture back when shown again.

import { W, H, WAIT_MS, check, figures, failures, decodePng, instrumentPage } from './harness.mjs';
import { frameAfterNow } from './clock.mjs';

const DESKTOP = [
  { name: 'desktop 800x640 at 1x (an 800x600 canvas)', width: 800, height: 640, ratio: 1 },
  { name: 'the same box at 2x (a move to a HiDPI screen)', width: 800, height: 640, ratio: 2 },
  { name: 'HiDPI laptop 1280x800 at 1.5x', width: 1280, height: 800, ratio: 1.5 },
  { name: 'HiDPI laptop 1440x900 at 2x', width: 1440, height: 900, ratio: 2 },
  { name: 'wide 2560x1080 at 1x', width: 2560, height: 1080, ratio: 1 },
  { name: 'zoomed 1097x731 at 2.75x', width: 1097, height: 731, ratio: 2.75 },
  { name: 'a viewport 1 px wide', width: 1, height: 600, ratio: 1, empty: true },
  { name: 'back at 800x640 at 1x', width: 800, height: 640, ratio: 1 },
];
const TOUCH = [
  { name: 'phone upright 393x851 at 2.75x', width: 393, height: 851, ratio: 2.75 },
  { name: 'phone sideways 851x393 at 2.75x', width: 851, height: 393, ratio: 2.75, landscape: true },
  { name: 'tablet 820x1180 at 2x', width: 820, height: 1180, ratio: 2 },
  { name: 'tablet sideways 1180x820 at 2x', width: 1180, height: 820, ratio: 2, landscape: true },
];

// The canvas's pixels against the native frame scaled by the window rule,
// in the page (a 4K canvas is 33 MB of pixels), by the rule as the page's
// instrumentation writes it (harness.mjs), not by the game's own code.
export function compareCanvas(nativeBase64, frameW, frameH) {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  const result = {
    width: canvas.width, height: canvas.height,
    wantedW: Math.round(box.width * ratio), wantedH: Math.round(box.height * ratio),
    holes: 0, wrong: 0, worst: 0, sources: [],
  };
  const { width, height } = canvas;
  if (width === 0 || height === 0) return result;
  const native = Uint8Array.from(atob(nativeBase64), (c) => c.charCodeAt(0));
  const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data;
  const picture = window.__rule.picture(width, height);
  const { nearest } = window.__rule;
  const sources = new Set();
  for (let y = 0; y < height; ++y) {
    const inRows = y >= picture.y && y < picture.y + picture.h;
    const row = inRows ? nearest(y - picture.y, frameH, picture.h) : 0;
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      if (pixels[at + 3] !== 255) ++result.holes;
      const inside = inRows && x >= picture.x && x < picture.x + picture.w;
      const source = inside ? row * frameW + nearest(x - picture.x, frameW, picture.w) : -1;
      let differs = 0;
      for (let c = 0; c < 3; ++c) {
        const wanted = source >= 0 ? native[source * 4 + c] : 0;
        differs = Math.max(differs, Math.abs(pixels[at + c] - wanted));
      }
      if (differs > 0) {
        ++result.wrong;
        result.worst = Math.max(result.worst, differs);
        sources.add(source);
      }
    }
  }
  result.sources = [...sources].sort((a, b) => a - b);
  return result;
}

// Waits until the canvas has the size its box asks, up to WAIT_MS (the
// check then tells what it has); then a few frames more, for those in flight.
export async function settle(frame) {
  await frame.waitForFunction(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return canvas.width === Math.round(box.width * devicePixelRatio) &&
      canvas.height === Math.round(box.height * devicePixelRatio);
  }, { timeout: WAIT_MS }).catch(() => {});
  for (let i = 0; i < 3; ++i) await frameAfterNow(frame);
}

// One size: its canvas checked against the native frame. The native
// pixels that the 1x page shows differently (the known few, by one level)
// may differ wherever they are shown; nothing else may.
export async function sizeMatches(frame, native, known, { name, empty }) {
  const first = known === null;
  await settle(frame);
  const r = await frame.evaluate(compareCanvas, native.pixels.toString('base64'), W, H);
  const unknown = first ? [] : r.sources.filter((s) => !known.has(s));
  const where = unknown.slice(0, 8).map((s) => (s < 0 ? 'a bar' : `(${s % W},${Math.floor(s / W)})`)).join(' ');
  const sized = r.width === r.wantedW && r.height === r.wantedH;
  if (empty) {
    check(sized && r.wrong === 0 && r.holes === 0,
      `${name}: the canvas is ${r.width}x${r.height} and all black (${r.wrong} pixels not black)`);
    return r;
  }
  check(sized && r.holes === 0 && unknown.length === 0 && r.worst <= 1,
    `${name}: the canvas is ${r.width}x${r.height} (its box x the ratio: ${r.wantedW}x${r.wantedH}) and shows ` +
    `the native frame by the window rule (${r.wrong} pixels differ, by at most ${r.worst}, from ` +
    `${r.sources.length} native pixels${unknown.length ? `, unknown ones: ${where}` : ''}; ${r.holes} not opaque)`);
  return r;
}

// 1 starts a level: a frame with the ship is presented.
async function levelStarts(frame) {
  const before = await frame.evaluate(() => window.__frames.length);
  for (const type of ['keydown', 'keyup']) {
    await frame.evaluate((t) => window.dispatchEvent(new KeyboardEvent(t, { key: '1', code: 'Digit1' })), type);
  }
  return frame.waitForFunction((n) => window.__frames.slice(n).some((f) => f.ship), { timeout: WAIT_MS }, before)
    .then(() => true, () => false);
}

// In play on a HiDPI screen, a frame sends the boxes that changed (the ship
// before and after, the bars of text that changed), not the canvas.
async function onlyChangesSent(page) {
  await page.setViewport({ width: 1440, height: 900, deviceScaleFactor: 2 });
  await settle(page);
  // The level's first frame (the ship is found only in 800 x 600 pictures).
  const selecting = await page.evaluate(() => window.__frames.length);
  await page.keyboard.press('1');
  await page.waitForFunction((n) => window.__frames.length > n, { timeout: WAIT_MS }, selecting).catch(() => {});
  await frameAfterNow(page);
  const before = await page.evaluate(() => window.__frames.length);
  await page.keyboard.down('d');
  await page.waitForFunction((n) => window.__frames.length >= n + 5, { timeout: WAIT_MS }, before).catch(() => {});
  await page.keyboard.up('d');
  const { sent, canvas } = await page.evaluate((n) => ({
    sent: window.__frames.slice(n).map((f) => f.sent),
    canvas: document.getElementById('canvas').width * document.getElementById('canvas').height,
  }), before);
  const most = Math.max(...sent);
  check(sent.length >= 5 && most < canvas / 10,
    `HiDPI laptop 1440x900 at 2x in play: each frame sends only what changed (${sent.length} frames, ` +
    `at most ${(100 * most / canvas).toFixed(1)} % of the canvas)`);
}

// A page in a browser context of its own (closed with it): the service
// worker of another check's visit would answer its requests, out of reach of
// request interception.
export async function newPage(browser, label, viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => { context.close().catch(() => {}); });
  page.on('pageerror', (error) => failures.push(`${label}: page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`${label}: console error: ${message.text()}`);
  });
  await page.evaluateOnNewDocument(instrumentPage);
  await page.setViewport(viewport);
  return page;
}

const viewportOf = ({ width, height, ratio, landscape }, touch) => ({
  width, height, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch, isLandscape: !!landscape,
});

// The desktop sizes one after the other on one page, then the touch sizes
// on a phone's page; the frame's 1x differences come from the first size.
export async function sizesAndRatios(browser, url, levelSelectPng) {
  const native = decodePng(levelSelectPng);
  let known = null;
  const desktop = await newPage(browser, 'sizes', viewportOf(DESKTOP[0], false));
  await desktop.goto(url, { waitUntil: 'load' });
  const started = Date.now();
  for (const size of DESKTOP) {
    await desktop.setViewport(viewportOf(size, false));
    const r = await sizeMatches(desktop, native, known, size);
    if (size === DESKTOP[0]) {
      known = new Set(r.sources);
      check(r.sources.length <= 6 && r.worst <= 1,
        `${size.name}: the native frame's known differences are few (${r.sources.length} pixels, by at most ${r.worst})`);
    }
  }
  figures.push(`sizes: ${DESKTOP.length} desktop sizes in ${Date.now() - started} ms`);
  await onlyChangesSent(desktop);
  await desktop.close();
  const phone = await newPage(browser, 'touch sizes', viewportOf(TOUCH[0], true));
  await phone.goto(url, { waitUntil: 'load' });
  for (const size of TOUCH) {
    await phone.setViewport(viewportOf(size, true));
    await sizeMatches(phone, native, known, size);
  }
  await phone.close();
  await collapsedFrame(browser, url, native, known);
}

// The game in an iframe that collapses to no height for half a second.
async function collapsedFrame(browser, url, native, known) {
  const page = await newPage(browser, 'iframe', { width: 800, height: 640, deviceScaleFactor: 1 });
  // A page of the same origin holds the frame, made up here.
  const host = `${url}iframe-host.html`;
  await page.setRequestInterception(true);
  page.on('request', (request) => (request.url() !== host ? request.continue() : request.respond({
    contentType: 'text/html',
    body: `<!DOCTYPE html><link rel="icon" href="icon.png"><body style="margin: 0">
      <iframe id="game" src="${url}" style="border: 0; width: 800px; height: 640px; display: block"></iframe>`,
  })));
  await page.goto(host);
  const handle = await page.waitForSelector('#game');
  const frame = await handle.contentFrame();
  await frame.waitForFunction(() => window.__frames && window.__frames.length > 0, { timeout: WAIT_MS });
  await sizeMatches(frame, native, known, { name: 'an iframe 800x640' });
  await page.evaluate(() => { document.getElementById('game').style.height = '0px'; });
  await frame.waitForFunction(() => document.getElementById('canvas').height === 0, { timeout: WAIT_MS })
    .catch(() => {});
  const collapsed = await frame.evaluate(() => document.getElementById('canvas').height);
  check(collapsed === 0, `an iframe collapsed to height 0: the canvas is ${collapsed} pixels high`);
  await page.evaluate(() => { document.getElementById('game').style.height = '640px'; });
  await sizeMatches(frame, native, known, { name: 'the iframe shown again at 800x640' });
  check(await levelStarts(frame), 'the iframe shown again: the game goes on (1 starts a level)');
  await page.close();
}
