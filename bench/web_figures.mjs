// SPDX-License-Identifier: MIT
// Figures of the web build in headless chromium (bench/web.sh runs this):
// the time from the start of the page's navigation to its first presented
// frame, over LOADS fresh loads; then the CPU time of all of chromium's
// processes over SECONDS on level select and SECONDS in play, of the game's
// page, of the anchor page (anchor.html beside it: the same pictures drawn
// whole by a plain 2D canvas every frame) and of the anchor listening for
// gamepads (anchor.html?gamepad), in turn for ROUNDS rounds, with each
// round's ratios of the page to each anchor.
//   node web_figures.mjs URL
import { readFileSync, readdirSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const url = process.argv[2];
const loads = Number(process.env.LOADS || 5);
const seconds = Number(process.env.BENCH_SECONDS || 10);
const TICKS = 100;  // USER_HZ: /proc's clock ticks a second
// The game's page stands its strip of buttons (40 px) above the canvas: in a
// view 40 px taller than the picture both pages show an 800 x 600 canvas
// at 1x, the game's picture unscaled, so that the two draw the same pixels.
const VIEW = { width: 800, height: 640 };

function processes() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Its own time and that of its children that have ended (a closed
      // page's renderer, a helper): the sum over the tree never falls.
      const cpu = [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
      table.set(Number(entry), { ppid: Number(fields[1]), cpu });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

// CPU ticks of the process and all its descendants, by chromium's process
// type (--type=renderer, gpu-process, ...; the browser process has none).
function treeTicks(root) {
  const table = processes();
  const byType = { all: 0 };
  for (const [pid, p] of table) {
    let at = pid;
    while (at > 1 && at !== root) at = table.get(at)?.ppid ?? 0;
    if (at !== root) continue;
    let type = 'browser';
    try {
      type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'latin1'))?.[1] ?? 'browser';
    } catch {
      // gone meanwhile
    }
    byType[type] = (byType[type] ?? 0) + p.cpu;
    byType.all += p.cpu;
  }
  return byType;
}

function instrument() {
  window.__first = null;
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.__first === null) window.__first = performance.now();
    return original.apply(this, args);
  };
}

const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-quic'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
const firsts = [];
for (let i = 0; i < loads; ++i) {
  const page = await browser.newPage();
  await page.setViewport(VIEW);
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__first !== null, { timeout: 10000 });
  firsts.push(await page.evaluate(() => window.__first));
  await page.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame after navigation start, ms, ${loads} loads: median ${firsts[loads >> 1].toFixed(0)}, max ${firsts[loads - 1].toFixed(0)}`);

// One page's CPU on level select and in play, every process of the browser
// counted: the page open alone, a settling second, SECONDS of level select,
// key 1, a settling second, SECONDS of play. The play is kept play: R then 1
// every half second does nothing while a level runs, and after a game over
// (one hit point can end it within seconds) goes back and starts level 1.
async function measure(address) {
  const page = await browser.newPage();
  await page.setViewport(VIEW);
  await page.goto(address, { waitUntil: 'load' });
  await sleep(1000);
  const figures = {};
  for (const [what, key] of [['select', null], ['play', '1']]) {
    let replaying = null;
    if (key) {
      await page.keyboard.press(key);
      replaying = keepPlaying(page);
      await sleep(1000);
    }
    const before = treeTicks(root);
    const load = loadAverage();
    await sleep(seconds * 1000);
    const after = treeTicks(root);
    if (replaying) await replaying.stop();
    const perSecond = (type) => ((((after[type] ?? 0) - (before[type] ?? 0)) / TICKS) * 1000) / seconds;
    figures[what] = perSecond('all');
    const parts = Object.keys(after).filter((t) => t !== 'all').map((t) => `${t} ${perSecond(t).toFixed(0)}`);
    const canvas = await page.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);
    figures[`${what}_parts`] = `${parts.join(', ')}; canvas ${canvas}; load ${load}`;
  }
  await page.close();
  return figures;
}

function keepPlaying(page) {
  let going = true;
  const done = (async () => {
    while (going) {
      await page.keyboard.press('r');
      await page.keyboard.press('1');
      await sleep(500);
    }
  })();
  return { stop: async () => { going = false; await done; } };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const loadAverage = () => readFileSync('/proc/loadavg', 'latin1').split(' ').slice(0, 3).join(' ');
const root = browser.process().pid;
const rounds = Number(process.env.ROUNDS || 3);
// The anchor as it is, and as a page that can take a gamepad: listening for
// one starts chromium's gamepad polling, which the game's page pays too.
const PAGES = {
  game: { name: 'the game\'s page', url },
  anchor: { name: 'the anchor page', url: new URL('anchor.html', url).href },
  padAnchor: { name: 'the anchor page listening for gamepads', url: new URL('anchor.html?gamepad', url).href },
};
const ratios = { anchor: { select: [], play: [] }, padAnchor: { select: [], play: [] } };
for (let round = 1; round <= rounds; ++round) {
  // Each round starts at the next page, so that a change in the machine's
  // load falls on all pages alike.
  const names = Object.keys(PAGES);
  const order = names.map((_, i) => names[(i + round - 1) % names.length]);
  const got = {};
  for (const which of order) got[which] = await measure(PAGES[which].url);
  for (const which of names) {
    for (const what of ['select', 'play']) {
      console.log(`round ${round}, ${PAGES[which].name}, ${what === 'select' ? 'level select' : 'play, level 1'}: ` +
        `${got[which][what].toFixed(0)} ms CPU per second (${got[which][`${what}_parts`]})`);
    }
  }
  for (const anchor of Object.keys(ratios)) {
    for (const what of ['select', 'play']) ratios[anchor][what].push(got.game[what] / got[anchor][what]);
  }
  console.log(`round ${round}, page / anchor: level select ${ratios.anchor.select.at(-1).toFixed(2)}, play ` +
    `${ratios.anchor.play.at(-1).toFixed(2)}; page / anchor listening for gamepads: level select ` +
    `${ratios.padAnchor.select.at(-1).toFixed(2)}, play ${ratios.padAnchor.play.at(-1).toFixed(2)}`);
}
const range = (list) => `${Math.min(...list).toFixed(2)} to ${Math.max(...list).toFixed(2)}`;
console.log(`page / anchor over ${rounds} rounds: level select ${range(ratios.anchor.select)}, play ${range(ratios.anchor.play)}`);
console.log(`page / anchor listening for gamepads over ${rounds} rounds: level select ` +
  `${range(ratios.padAnchor.select)}, play ${range(ratios.padAnchor.play)}`);
await browser.close();
