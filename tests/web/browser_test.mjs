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
// These runs are in real time, so they check only what load cannot break;
// the pacing itself is checked on a scripted clock (pacing.mjs).

import {
  W, H, failures, figures, check, decodePng, frameCount, waitFrames, pictureBecomes,
  settledPicture, lastFrame, countColour, WHITE, BLACK, shopOpen, tipShown, openGame, padAStartsLevel, serve, launchBrowser,
  WAIT_MS, playUntilChecked, becomes, connectPad,
} from './harness.mjs';
import { frameAfterNow } from './clock.mjs';
import { pacingOnScriptedClock } from './pacing.mjs';
import { errorInPlayStops, gameFailureShown, playAgainRestarts } from './page.mjs';
import { pageGuards } from './guards.mjs';
import { sizesAndRatios } from './sizes.mjs';
import { touchControls } from './touch.mjs';
import { pageExplainsItself } from './explains.mjs';
import { offlineAndInstallable } from './offline.mjs';

const SHIP_START = 375;

const [siteDir, levelSelectPng] = process.argv.slice(2);
if (!siteDir || !levelSelectPng) {
  console.error('usage: node browser_test.mjs SITE_DIR LEVEL_SELECT_PNG');
  process.exit(2);
}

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
// are held until the game has run a frame, as fingers do: SDL asks the
// browser for full screen when the next key event comes in after the frame
// that saw the key. Each toggle is waited for; one that never comes leaves
// the state as it was, which the sequence shows.
async function fullScreenToggles(page, label) {
  const full = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
  const toggled = async (was) => {
    await page.waitForFunction((w) => (document.fullscreenElement?.id ?? null) !== w, { timeout: WAIT_MS }, was)
      .catch(() => {});
  };
  const hold = async (keys) => {
    const was = await full();
    for (const key of keys) await page.keyboard.down(key);
    await frameAfterNow(page);
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
    await toggled(was);
  };
  const seen = [];
  await page.click('#full-screen');
  await toggled(null);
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

// Real time, so only what load cannot break: 7 px every frame, and never
// faster than 60 frames a second. The exact pacing is checked on a scripted
// clock (pacing.mjs); the rates measured here are figures.
async function shipMovesSevenAFrame(page, label) {
  await page.keyboard.press('1');
  await page.waitForFunction(() => window.__frames.at(-1)?.ship, { timeout: WAIT_MS });
  const before = await frameCount(page);
  const counting = callbackRate(page);
  // Held until the ship has moved 30 steps, short of the right edge (53
  // from the middle), however long the machine takes to get there.
  // An enemy that ends the game ends the wait too (playUntilChecked).
  await page.keyboard.down('d');
  await page.waitForFunction((n, x) => window.__frames.at(-1)?.over ||
      window.__frames.slice(n).some((f) => f.ship && f.ship.x >= x),
    { timeout: 60000 }, before, SHIP_START + 30 * 7);
  await page.keyboard.up('d');
  const callbacks = await counting;
  figures.push(`${label}: ${callbacks.toFixed(0)} animation callbacks a second while the ship moved`);
  await settledPicture(page);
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
  check(moving.length >= 20 && moving.every((s) => s.dx === 7),
    `${label}: held D moves the ship 7 px every frame (${moving.length} frames: ${[...new Set(moving.map((s) => s.dx))].join(', ')} px)`);
  if (moving.length >= 2) {
    const span = moving[moving.length - 1].t - moving[0].t;
    figures.push(`${label}: ${(((moving.length - 1) * 1000) / span).toFixed(1)} frames a second while the ship moved`);
    // On the 60 Hz schedule the frames after the first run no earlier than
    // a quarter period before their deadlines, which lie a period apart;
    // the second's callback comes after the first frame was presented and
    // before its own deadline has a period passed: n frames span more than
    // n - 3.25 periods, whatever the load.
    const most = (span * 60) / 1000 + 2.25;
    check(moving.length - 1 < most,
      `${label}: no faster than 60 frames a second (${moving.length - 1} intervals in ${span.toFixed(1)} ms, at most ${most.toFixed(2)})`);
  }
  return ships[ships.length - 1].ship;
}

// The 5 x 15 white bullets in the 5 columns from x, between the rows top and
// bottom: white there, black on both sides. An enemy that happens to be
// over the column is wider, so it is not counted.
function bulletsIn(frame, x, top, bottom) {
  const white = (row) => countColour(frame, WHITE, x, row, x + 5, row + 1) === 5 &&
    countColour(frame, BLACK, x - 1, row, x, row + 1) === 1 && countColour(frame, BLACK, x + 5, row, x + 6, row + 1) === 1;
  let bullets = 0;
  let run = 0;
  for (let row = top; row < bottom; ++row) {
    run = white(row) ? run + 1 : 0;
    if (run === 15) ++bullets;
  }
  return bullets;
}

async function spaceFires(page, label, ship) {
  // The default fire direction is up: a 5 x 15 white bullet leaves the
  // ship's top middle and climbs 10 px a frame.
  const column = ship.x + 23;
  const above = (frame) => bulletsIn(frame, column, 60, ship.y);
  const before = above(await lastFrame(page));
  await page.keyboard.press(' ');
  await waitFrames(page, 3);  // the bullet moves: every frame presents
  const after = above(await lastFrame(page));
  check(before === 0 && after === 1, `${label}: Space fires a bullet from the ship (bullets above it: ${before} -> ${after})`);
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
  await frameAfterNow(page);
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
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const text = await page.evaluate(() => document.getElementById('message').innerText);
  // A loop still running would answer P (the shop was open) with new frames.
  const frames = await frameCount(page);
  await page.keyboard.press('p');
  await frameAfterNow(page);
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

// A file of the game that does not load: one clear line on the page. In a
// fresh browser context, where no service worker of an earlier visit holds
// the file.
async function failureShown(browser, url, missing) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => (request.url().endsWith(missing) ? request.abort() : request.continue()));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const shown = await page.evaluate(() => ({
    text: document.getElementById('message-text').textContent,
    failure: document.getElementById('message').classList.contains('failure'),
  }));
  check(shown.failure && /^The game could not start: /.test(shown.text) && !shown.text.includes('\n'),
    `without ${missing}: one line on the page ("${shown.text}")`);
  await context.close();
}

async function padStartsLevel(browser, url, label) {
  const page = await openGame(browser, url, label);
  check(await padAStartsLevel(page), `${label}: a standard gamepad's A starts a level`);
  await page.close();
}

// How many gamepad listeners the window has, counted before the page's own
// scripts run: chromium polls the pads while there is one.
function countPadListeners() {
  window.__padListeners = 0;
  const ofPads = (target, type) => target === window && (type === 'gamepadconnected' || type === 'gamepaddisconnected');
  const { addEventListener: add, removeEventListener: remove } = EventTarget.prototype;
  EventTarget.prototype.addEventListener = function (type, ...rest) {
    if (ofPads(this, type)) ++window.__padListeners;
    return add.call(this, type, ...rest);
  };
  EventTarget.prototype.removeEventListener = function (type, ...rest) {
    if (ofPads(this, type)) --window.__padListeners;
    return remove.call(this, type, ...rest);
  };
}

// The page listens for gamepads on a still screen, where a player with a
// pad starts, and stops in a game played on keys; once a pad has come it
// listens through play too.
async function padsListenedFor(browser, url, label) {
  const page = await openGame(browser, url, label, [countPadListeners]);
  const listening = () => page.evaluate(() => window.__padListeners > 0);
  await waitFrames(page, 30);  // level select stays still: this is 1.5 s on it
  check(await listening(), `${label}: level select listens for gamepads`);
  await playUntilChecked(page, label, async () => {
    await page.keyboard.press('1');
    check(await becomes(page, async () => !(await listening())), `${label}: play on keys stops listening for gamepads`);
    await page.keyboard.press('p');
    check(await becomes(page, listening), `${label}: the shop, a still screen, listens for gamepads again`);
    await connectPad(page);
    await page.keyboard.press('p');
    // Well past the second of play after which a game on keys stops.
    await waitFrames(page, 120);
    check(await listening(), `${label}: once a pad has come, play goes on listening for gamepads`);
  });
  await page.close();
}

const CONFIGURATIONS = [
  { label: 'display rate', flags: [] },
  { label: 'unbounded', flags: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] },
];

async function run() {
  const { server, url } = await serve(siteDir);
  try {
    for (const { label, flags } of CONFIGURATIONS) {
      const browser = await launchBrowser(flags);
      try {
        const page = await openGame(browser, url, label);
        const first = await page.evaluate(() => window.__frames[0].t);
        figures.push(`${label}: first frame ${first.toFixed(0)} ms after the navigation started`);
        await levelSelectMatches(page, label);
        await fullScreenToggles(page, label);
        await playUntilChecked(page, label, async () => {
          const ship = await shipMovesSevenAFrame(page, label);
          await spaceFires(page, label, ship);
          await shopKeys(page, label);
          await hidingOpensShop(page, label);
        });
        await escapeEnds(page, label);
        await playAgainRestarts(page, label);
        await page.close();
        await padStartsLevel(browser, url, label);
        if (flags.length === 0) {
          await padsListenedFor(browser, url, label);
          await sizesAndRatios(browser, url, levelSelectPng);
          await touchControls(browser, url, levelSelectPng);
          await pageExplainsItself(browser, url);
          await offlineAndInstallable(browser, siteDir);
          await failureShown(browser, url, 'brelvane-shooter.wasm');
          await failureShown(browser, url, 'brelvane-shooter.data');
          await gameFailureShown(browser, url);
          await errorInPlayStops(browser, url, label);
        }
      } finally {
        await browser.close();
      }
    }
    await pacingOnScriptedClock(url);
    await pageGuards(siteDir);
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
