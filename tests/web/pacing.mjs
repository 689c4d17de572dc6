// SPDX-License-Identifier: MIT
// The game's pacing on a scripted clock (clock.mjs): the page's animation
// callbacks come exactly when each schedule of the table says, 30 to
// 1000 a second, in bursts, with jitter, with one missing and after a stall,
// and page time moves only with them. The game must run exactly the frames
// of its 60 Hz schedule: a frame when its deadline is at most a quarter
// period away (never earlier), the next deadline a period on, and a frame so
// late that the next deadline has passed too starts the schedule afresh
// instead of running a second frame to catch up. Held D moves the ship 7 px
// in every one of them. Each schedule runs in a fresh page, in the first
// second of level 1, before any enemy comes.

import { check, figures, launchBrowser, openGame } from './harness.mjs';
import { installScriptedClock, holdClock, runClock, callbacksAt } from './clock.mjs';

const FPS = 60;
const PERIOD_NS = Math.trunc(1e9 / FPS);
const STEP = 7;
const SHIP_START = 375;
const WINDOW_MS = 750;  // 45 frames: with the 4 before, the ship stays short of the right edge
const QUIET_MS = 100;   // no callbacks at all: the next one starts the schedule afresh

// Runs in the page: the ship's left column on the canvas (row 300, inside
// the ship's rows 285 to 314, at the canvas's own pixel size), or null.
function shipColumnProbe() {
  window.__shipColumn = () => {
    const canvas = document.getElementById('canvas');
    const scale = canvas.width / 800;
    const row = canvas.getContext('2d').getImageData(0, Math.floor(300 * scale), canvas.width, 1).data;
    const width = Math.round(50 * scale);
    let run = 0;
    for (let x = 0; x < canvas.width; ++x) {
      const white = row[4 * x] === 255 && row[4 * x + 1] === 255 && row[4 * x + 2] === 255;
      run = white ? run + 1 : 0;
      if (run === width) return Math.round((x - width + 1) / scale);
    }
    return null;
  };
}

// Ten callbacks at one moment every 5 ms, as a browser may deliver them.
const burst = (duration) => callbacksAt(200, 0, duration).flatMap((t) => Array(10).fill(t));
// Callbacks at `hz` with those from `from` for `gap` ms missing.
const gapAt = (from, gap, hz = 60) => (duration) =>
  callbacksAt(hz, 0, duration).filter((t) => t < from || t >= from + gap);

// Callback moments after the first (at 0), up to WINDOW_MS; `perSecond`:
// the frames a second of page time the game must run on it (within one).
const SCHEDULES = [
  { name: '30 Hz', at: (d) => callbacksAt(30, 0, d), perSecond: 30 },
  { name: '60 Hz', at: (d) => callbacksAt(60, 0, d), perSecond: 60 },
  { name: '120 Hz', at: (d) => callbacksAt(120, 0, d), perSecond: 60 },
  { name: '144 Hz', at: (d) => callbacksAt(144, 0, d), perSecond: 60 },
  { name: '1 kHz', at: (d) => callbacksAt(1000, 0, d), perSecond: 60 },
  { name: 'bursts of 10 every 5 ms', at: burst, perSecond: 60 },
  { name: '60 Hz, 3 ms of jitter', at: (d) => callbacksAt(60, 0, d, 3), perSecond: 60 },
  { name: '144 Hz, 2 ms of jitter', at: (d) => callbacksAt(144, 0, d, 2), perSecond: 60 },
  { name: '1 kHz, 0.4 ms of jitter', at: (d) => callbacksAt(1000, 0, d, 0.4), perSecond: 60 },
  { name: '60 Hz, 8 ms of jitter', at: (d) => callbacksAt(60, 0, d, 8), perSecond: null },
  { name: '60 Hz, one callback missing', at: gapAt(300, 10), perSecond: null },
  { name: '60 Hz, a 110 ms stall', at: gapAt(300, 110), perSecond: null },
  { name: '1 kHz, a 110 ms stall', at: gapAt(300, 110, 1000), perSecond: null },
];

// The moments at which the 60 Hz schedule runs a frame, given the callback
// moments (page ms, the first after a quiet spell), on the page's clock in
// nanoseconds as the game reads it.
function scheduleSays(times) {
  const early = Math.trunc(PERIOD_NS / 4);
  let deadline = -Infinity;
  const frames = [];
  for (const t of times) {
    const now = Math.round(t * 1e6);
    if (now < deadline - early) continue;
    frames.push(t);
    deadline += PERIOD_NS;
    if (now >= deadline) deadline = now + PERIOD_NS;
  }
  return frames;
}

// Level 1 started and D held on a held clock at 60 Hz, then the quiet
// spell: gives the ship's column and the moment the schedule starts.
async function shipHeldRight(page) {
  let t = await holdClock(page);
  await page.keyboard.press('1');
  await runClock(page, callbacksAt(60, t, 300), t + 300);
  t += 300;
  await page.keyboard.down('d');
  const moved = await runClock(page, callbacksAt(60, t, 50), t + 50, '__shipColumn');
  t += 50 + QUIET_MS;
  await runClock(page, [], t);
  return { column: moved.length > 0 ? moved[moved.length - 1].saw : null, start: t };
}

async function onSchedule(browser, url, { name, at, perSecond }) {
  const label = `scripted clock, ${name}`;
  const page = await openGame(browser, url, label, [installScriptedClock, shipColumnProbe]);
  try {
    const { column, start } = await shipHeldRight(page);
    check(column !== null && column > SHIP_START && (column - SHIP_START) % STEP === 0,
      `${label}: 1 starts level 1 and held D moves the ship (column ${column})`);
    const times = [start, ...at(WINDOW_MS).map((t) => start + t)];
    const seen = await runClock(page, times, start + WINDOW_MS, '__shipColumn');
    const ran = [];
    const steps = new Set();
    let last = column;
    for (const { t, kind, saw } of seen) {
      if (saw === last) continue;
      ran.push(kind === 'frame' ? t : `a timeout at ${t}`);
      steps.add(saw === null || last === null ? 'no ship' : saw - last);
      last = saw;
    }
    const wanted = scheduleSays(times);
    const differ = Array.from({ length: Math.max(ran.length, wanted.length) }, (_, i) => i)
      .find((i) => ran[i] !== wanted[i]);
    const when = (t) => (typeof t === 'number' ? `${(t - start).toFixed(2)} ms` : t ?? 'none');
    check(differ === undefined,
      `${label}: exactly the frames of the 60 Hz schedule, none early, a late one not doubled ` +
      `(${ran.length} of ${wanted.length}${differ === undefined ? '' :
        `; first difference: ${when(ran[differ])} where the schedule says ${when(wanted[differ])}`})`);
    check(steps.size === 1 && steps.has(STEP),
      `${label}: held D moves the ship ${STEP} px every frame (${[...steps].join(', ')} px)`);
    const rate = ((ran.length - 1) * 1000) / WINDOW_MS;
    figures.push(`${label}: ${times.length} callbacks, ${ran.length} frames (${rate.toFixed(1)} a second of page time)`);
    if (perSecond !== null) {
      check(Math.abs(ran.length - 1 - (perSecond * WINDOW_MS) / 1000) <= 1,
        `${label}: ${perSecond} frames a second of page time (${ran.length - 1} in ${WINDOW_MS} ms)`);
    }
  } finally {
    await page.close();
  }
}

// The checks of the table, in a browser of their own.
export async function pacingOnScriptedClock(url) {
  const browser = await launchBrowser();
  try {
    for (const schedule of SCHEDULES) await onSchedule(browser, url, schedule);
  } finally {
    await browser.close();
  }
}
