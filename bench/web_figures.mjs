// SPDX-License-Identifier: MIT
// Figures of the web build in headless chromium (bench/web.sh runs this):
// the time from the start of the page's navigation to its first presented
// frame, over LOADS fresh loads, and the CPU time of all of chromium's
// processes over SECONDS on level select and SECONDS in play.
//   node web_figures.mjs URL
import { readFileSync, readdirSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const url = process.argv[2];
const loads = Number(process.env.LOADS || 5);
const seconds = Number(process.env.BENCH_SECONDS || 10);
const TICKS = 100;  // USER_HZ: /proc's clock ticks a second

function processes() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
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
  await page.setViewport({ width: 800, height: 600 });
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__first !== null, { timeout: 10000 });
  firsts.push(await page.evaluate(() => window.__first));
  await page.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame after navigation start, ms, ${loads} loads: median ${firsts[loads >> 1].toFixed(0)}, max ${firsts[loads - 1].toFixed(0)}`);

const page = await browser.newPage();
await page.setViewport({ width: 800, height: 600 });
await page.goto(url, { waitUntil: 'load' });
await new Promise((resolve) => setTimeout(resolve, 1000));
const root = browser.process().pid;
for (const [what, key] of [['level select', null], ['play, level 1', '1']]) {
  if (key) await page.keyboard.press(key);
  const before = treeTicks(root);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = treeTicks(root);
  const perSecond = (type) => ((((after[type] ?? 0) - (before[type] ?? 0)) / TICKS) * 1000) / seconds;
  const parts = Object.keys(after).filter((t) => t !== 'all').map((t) => `${t} ${perSecond(t).toFixed(0)}`);
  console.log(`chromium, ${what}: ${perSecond('all').toFixed(0)} ms CPU per second (${parts.join(', ')})`);
}
await browser.close();
