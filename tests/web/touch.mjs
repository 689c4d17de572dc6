// SPDX-License-Identifier: MIT
// The touch controls on an emulated phone (isMobile, hasTouch, 2.75x),
// played with page.touchscreen and two fingers at once: each control has a
// name that gives its action and key, Level 1 starts play, the held stick
// moves the ship 7 px every frame and stops when let go, Fire works while
// the stick is held, Shop, Buy, Shop, Amulet then Back; held sideways or
// upright no control covers the picture, and a desktop page has none. A
// blur lets go of what is held, the back gesture in play opens the shop,
// full screen takes the whole page and a wake lock is asked for.

import { becomes, check, playUntilChecked, sleep, WAIT_MS } from './harness.mjs';
import { frameAfterNow } from './clock.mjs';
import { newPage, compareCanvas, settle } from './sizes.mjs';
import { decodePng, W, H } from './harness.mjs';

const SIDEWAYS = { width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: true };
const UPRIGHT = { width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: false };

const NAMES = ['Move (W A S D)', 'Turn fire up (↑)', 'Turn fire down (↓)', 'Turn fire left (←)',
  'Turn fire right (→)', 'Fire (Space)', 'Amulet (X)', 'Shop (P)', 'Buy (B)', 'Level 1 (1)', 'Level 2 (2)',
  'Level 3 (3)', 'Back to level select (R)'];

async function centre(page, name) {
  return page.$eval(`[aria-label="${name}"]`, (el) => {
    const box = el.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, w: box.width, h: box.height };
  });
}

async function tap(page, name) {
  const at = await centre(page, name);
  const finger = await page.touchscreen.touchStart(at.x, at.y);
  await frameAfterNow(page);
  await finger.end();
  await frameAfterNow(page);
}

// In the page: the shown picture's pixel at a frame pixel.
function sampler() {
  const shown = window.__shown;
  const p = window.__rule.picture(shown.width, shown.height);
  return (x, y) => {
    const cx = p.x + Math.floor(((x + 0.5) * p.w) / 800);
    const cy = p.y + Math.floor(((y + 0.5) * p.h) / 600);
    const i = (cy * shown.width + cx) * 4;
    return [shown.data[i], shown.data[i + 1], shown.data[i + 2]];
  };
}

// How many frame pixels of an area have a colour, in the shown picture.
async function countIn(page, colour, x0, y0, x1, y1) {
  return page.evaluate((sample, [r, g, b], x0, y0, x1, y1) => {
    const at = eval(`(${sample})`)();
    let n = 0;
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) {
      const [pr, pg, pb] = at(x, y);
      if (pr === r && pg === g && pb === b) ++n;
    }
    return n;
  }, sampler.toString(), colour, x0, y0, x1, y1);
}

const shopOpen = async (page) => (await countIn(page, [255, 255, 0], 235, 185, 265, 235)) === 30 * 50;
const tipShown = async (page) => (await countIn(page, [255, 0, 0], 250, 500, 550, 540)) > 50;

// No control's box meets the picture's.
async function controlsBesidePicture(page, label) {
  await settle(page);
  const overlaps = await page.evaluate(() => {
    const { shown, over } = window.__rule.over('.control');
    return { shown: shown.length, over: over.map((c) => c.getAttribute('aria-label')) };
  });
  check(overlaps.shown >= NAMES.length && overlaps.over.length === 0,
    `${label}: ${overlaps.shown} controls shown, none over the picture${overlaps.over.length ? ` (over it: ${overlaps.over.join(', ')})` : ''}`);
}

// Headless chromium grants no wake lock: the page's requests are recorded.
function recordWakeLocks() {
  window.__wakeLocks = 0;
  Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: {
    request: () => { ++window.__wakeLocks; return Promise.resolve({ addEventListener() {}, release: () => Promise.resolve() }); },
  } });
}

// A held stick, then the page blurred with the finger still down: the blur
// opens the shop, once Shop closes it the ship stays put, and a new finger
// on the stick moves it again.
async function blurLetsGo(page, shipNow) {
  const pad = await centre(page, 'Move (W A S D)');
  const stick = await page.touchscreen.touchStart(pad.x, pad.y);
  await stick.move(pad.x - pad.w * 0.4, pad.y);  // back to the left
  await sleep(200);
  await page.evaluate(() => { window.dispatchEvent(new FocusEvent('blur')); window.dispatchEvent(new FocusEvent('focus')); });
  const opened = await becomes(page, () => shopOpen(page));
  await tap(page, 'Shop (P)');
  const closed = await becomes(page, async () => !(await shopOpen(page)));
  const after = await shipNow();
  await sleep(300);
  const later = await shipNow();
  // A new finger on the stick moves the ship again: the stick was let go
  // of, not left holding a key the game no longer sees held.
  const again = await page.touchscreen.touchStart(pad.x, pad.y);
  await again.move(pad.x + pad.w * 0.4, pad.y);
  let moved = null;
  await becomes(page, async () => {
    moved = await shipNow();
    return Boolean(later && moved && moved.x > later.x);
  });
  await again.end();
  await stick.end();
  return {
    opened, closed, still: Boolean(after && later && after.x === later.x),
    movesAgain: Boolean(later && moved && moved.x > later.x),
  };
}

// Level 1, then the stick, Fire, a blur, the back gesture, Shop and Buy,
// all in one game.
async function playByTouch(page, shipNow) {
  await tap(page, 'Level 1 (1)');
  check(await becomes(page, async () => (await shipNow()) !== null), 'touch: Level 1 starts play (the ship is shown)');

  // The stick held right (a finger at the pad's right edge), a second
  // finger on Fire meanwhile.
  const pad = await centre(page, 'Move (W A S D)');
  const before = await page.evaluate(() => window.__frames.length);
  const stick = await page.touchscreen.touchStart(pad.x, pad.y);
  await stick.move(pad.x + pad.w * 0.4, pad.y);
  // Held until the ship has made ten steps, however long that takes, or
  // an enemy has ended the game.
  await page.waitForFunction((n) => {
    const ships = window.__frames.slice(n).filter((f) => f.ship);
    return window.__frames.at(-1)?.over || (ships.length > 10 && ships[ships.length - 1].ship.x - ships[0].ship.x >= 70);
  }, { timeout: WAIT_MS }, before).catch(() => {});
  const fire = await centre(page, 'Fire (Space)');
  const finger = await page.touchscreen.touchStart(fire.x, fire.y);
  await frameAfterNow(page);
  await finger.end();
  let bullets = 0;
  await becomes(page, async () => {
    const ship = await shipNow();
    bullets = ship ? await countIn(page, [255, 255, 255], 0, 60, 800, ship.y) : 0;
    return bullets >= 5 * 15;
  });
  await frameAfterNow(page);
  await stick.end();
  for (let i = 0; i < 3; ++i) await frameAfterNow(page);
  const frames = await page.evaluate((n) => window.__frames.slice(n), before);
  const ships = frames.filter((f) => f.ship).map((f) => f.ship.x);
  const steps = ships.slice(1).map((x, i) => x - ships[i]);
  const first = steps.findIndex((d) => d !== 0);
  let last = steps.length - 1;
  while (last >= 0 && steps[last] === 0) --last;
  const moving = first >= 0 ? steps.slice(first, last + 1) : [];
  check(moving.length >= 10 && moving.every((d) => d === 7),
    `touch: the held stick moves the ship 7 px every frame (${moving.length} frames: ${[...new Set(moving)].join(', ')} px)`);
  check(bullets >= 5 * 15, `touch: Fire works while the stick is held (${bullets} white pixels above the ship)`);
  const stopped = await shipNow();
  for (let i = 0; i < 3; ++i) await frameAfterNow(page);
  check(stopped && (await shipNow())?.x === stopped.x, 'touch: the ship stops when the stick is let go');

  check((await page.evaluate(() => window.__wakeLocks)) > 0, 'touch: the screen is kept awake in play (a wake lock asked for)');
  // Blurring opens the shop during play; P closes it again.
  const blurred = await blurLetsGo(page, shipNow);
  check(blurred.opened && blurred.closed && blurred.still && blurred.movesAgain,
    `touch: a blur during play opens the shop and lets go of the held stick (${JSON.stringify(blurred)})`);
  await page.evaluate(() => history.back());
  check(await becomes(page, () => shopOpen(page)), 'touch: the back gesture during play opens the shop, and the page stays');
  await tap(page, 'Shop (P)');
  check(await becomes(page, async () => !(await shopOpen(page))), 'touch: Shop closes it again');

  await tap(page, 'Shop (P)');
  check(await becomes(page, () => shopOpen(page)), 'touch: Shop opens the shop');
  await tap(page, 'Buy (B)');
  check(await becomes(page, () => tipShown(page)), 'touch: Buy with no points says so in the shop\'s tip');
  await tap(page, 'Shop (P)');
  check(await becomes(page, async () => !(await shopOpen(page))), 'touch: Shop closes the shop');
}

export async function touchControls(browser, url, levelSelectPng) {
  const page = await newPage(browser, 'touch', SIDEWAYS);
  await page.evaluateOnNewDocument(recordWakeLocks);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__frames.length > 0, { timeout: WAIT_MS });

  const names = await page.$$eval('.control', (all) => all.map((c) => c.getAttribute('aria-label') || c.textContent));
  const missing = NAMES.filter((n) => !names.includes(n));
  check(missing.length === 0, `touch: every action has a control named with its key (missing: ${missing.join(', ') || 'none'})`);
  await controlsBesidePicture(page, 'touch, held sideways');

  const shipNow = () => page.evaluate(() => window.__frames[window.__frames.length - 1]?.ship ?? null);
  await playUntilChecked(page, 'touch', () => playByTouch(page, shipNow),
    { back: (p) => tap(p, 'Back to level select (R)') });

  // With no amulet each one costs a hit point, the last ends the game;
  // Back then goes to level select.
  for (let i = 0; i < 6; ++i) await tap(page, 'Amulet (X)');
  await tap(page, 'Back to level select (R)');
  await settle(page);
  const native = decodePng(levelSelectPng);
  const r = await page.evaluate(compareCanvas, native.pixels.toString('base64'), W, H);
  check(r.sources.length <= 6 && r.worst <= 1,
    `touch: Amulet until the game is over, then Back, shows level select (${r.sources.length} frame pixels differ)`);

  await tap(page, 'Full screen');
  const full = await page.evaluate(() => document.fullscreenElement === document.documentElement);
  check(full, 'touch: Full screen takes the whole page, controls and all');
  if (full) await page.evaluate(() => document.exitFullscreen());
  await page.setViewport(UPRIGHT);
  await controlsBesidePicture(page, 'touch, held upright');
  await page.close();

  const desktop = await newPage(browser, 'desktop controls', { width: 1280, height: 800, deviceScaleFactor: 1 });
  await desktop.goto(url, { waitUntil: 'load' });
  await desktop.waitForFunction(() => window.__frames.length > 0, { timeout: WAIT_MS });
  const shown = await desktop.$$eval('.control', (all) => all.filter((c) => c.getClientRects().length > 0).length);
  check(shown === 0, `a desktop page shows no touch control (${shown} shown)`);
  await desktop.close();
}
