// SPDX-License-Identifier: MIT
// A page clock that the test drives. Before the page's own scripts run,
// performance.now, requestAnimationFrame and setTimeout are replaced by one
// scheduler. It follows real time until the test holds it; from then on page
// time stands still between the test's steps, and each step runs the
// animation callbacks at the moments the test names and every timeout when
// its time comes, in time order. The game's loop runs on either (animation
// callbacks, or a timeout on a still screen), and reads the time only
// through performance.now, so what it does on a held clock depends on the
// schedule alone, never on how fast the machine is.

// Runs in the page before its scripts. window.__clock is the test's handle.
export function installScriptedClock() {
  const realNow = performance.now.bind(performance);
  const realAnimationFrame = window.requestAnimationFrame.bind(window);
  const realSetTimeout = window.setTimeout.bind(window);
  let held = false;
  let heldAt = 0;
  let nextId = 1;
  let waiting = [];  // animation callbacks for the next animation frame
  const timers = new Map();
  const now = () => (held ? heldAt : realNow());
  const call = (fn, ...args) => {
    try {
      fn(...args);
    } catch (error) {
      window.reportError(error);
    }
  };
  const animate = () => {
    const batch = waiting;
    waiting = [];
    const at = now();
    for (const { fn } of batch) call(fn, at);
  };
  const fire = (id) => {
    const timer = timers.get(id);
    if (!timer) return;
    timers.delete(id);
    call(timer.fn, ...timer.args);
  };

  Object.defineProperty(performance, 'now', { configurable: true, value: now });
  window.requestAnimationFrame = (fn) => {
    const id = nextId++;
    waiting.push({ id, fn });
    if (!held && waiting.length === 1) realAnimationFrame(() => held || animate());
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    waiting = waiting.filter((entry) => entry.id !== id);
  };
  window.setTimeout = (fn, delay = 0, ...args) => {
    if (typeof fn !== 'function') return realSetTimeout(fn, delay, ...args);
    const id = nextId++;
    const wait = Math.max(0, Number(delay) || 0);
    timers.set(id, { due: now() + wait, fn, args });
    if (!held) realSetTimeout(() => held || fire(id), wait);
    return id;
  };
  window.clearTimeout = (id) => timers.delete(id);

  // A task boundary that no clock holds back: a message to ourselves.
  const channel = new MessageChannel();
  const nextTask = () => new Promise((resolve) => {
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
  const firstTimer = () => {
    let first = null;
    for (const [id, timer] of timers) {
      if (!first || timer.due < first.due) first = { id, due: timer.due };
    }
    return first;
  };

  window.__clock = {
    // Page time stops here; the callbacks and timeouts still waiting are
    // the scheduler's to run.
    hold() {
      if (!held) {
        heldAt = realNow();
        held = true;
      }
      return heldAt;
    },
    // Runs the page from now to `until` (page time, ms): an animation frame
    // at each of `frames` (ascending page times), each timeout at its time
    // (before a frame at the same moment), each as a task of its own, so
    // that the promise jobs it queues run before the next, as in a browser.
    // After each, `probe` (a function of the page's window, by name) is
    // asked what it sees. Gives one entry for each: when, which kind, and
    // what the probe saw.
    async run(frames, until, probe) {
      const seen = [];
      const look = () => (probe ? window[probe]() : null);
      let next = 0;
      for (let steps = 0; ; ++steps) {
        if (steps > 1e6) throw new Error('the page keeps setting timeouts for the same moment');
        const frame = next < frames.length ? frames[next] : Infinity;
        const timer = firstTimer();
        const at = Math.min(frame, timer ? timer.due : Infinity);
        if (at > until) break;
        heldAt = Math.max(heldAt, at);
        const kind = timer && timer.due <= frame ? 'timeout' : 'frame';
        if (kind === 'timeout') {
          fire(timer.id);
        } else {
          ++next;
          animate();
        }
        await nextTask();
        seen.push({ t: heldAt, kind, saw: look() });
      }
      heldAt = Math.max(heldAt, until);
      return seen;
    },
    now,
  };
}

// Holds the page's clock; gives page time at that moment.
export async function holdClock(page) {
  return page.evaluate(() => window.__clock.hold());
}

// Runs the held page's animation callbacks at `frames` (page times) and
// its timeouts up to `until`; see run() above.
export async function runClock(page, frames, until, probe = null) {
  return page.evaluate((f, u, p) => window.__clock.run(f, u, p), frames, until, probe);
}

// Callback moments after `start`, up to `duration` ms after it, at `hz` a
// second, each moved by up to `jitter` ms either way (a fixed pseudo-random
// sequence, the same every run), in order.
export function callbacksAt(hz, start, duration, jitter = 0) {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const times = [];
  for (let k = 1; k * (1000 / hz) <= duration; ++k) {
    times.push(start + k * (1000 / hz) + (jitter ? (random() * 2 - 1) * jitter : 0));
  }
  return times.filter((t) => t > start && t <= start + duration).sort((a, b) => a - b);
}

// On the real clock: resolves once the game has surely run a frame after
// now, however slowly the page runs. The frame due next has its deadline at
// most 1.25 periods after the frame before it, and the loop's next callback
// or timeout at or after a quarter period before that deadline runs it. So
// the frame has run once page time has passed a period and the loop's 16 ms
// timeout (web pages on a still screen wait on timeouts) on top, and then
// both a timeout set later than the loop's (timeouts run in order of their
// time) and a second animation frame have come.
export async function frameAfterNow(page) {
  await page.evaluate(() => new Promise((resolve) => {
    const until = performance.now() + 1000 / 60 + 16 + 2;
    const animationFrame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const timeout = (ms) => new Promise((done) => setTimeout(done, ms));
    const later = () => timeout(Math.max(0, until - performance.now())).then(() =>
      (performance.now() < until ? later() : null));
    later().then(() => Promise.all([timeout(0), animationFrame().then(animationFrame)])).then(resolve);
  }));
}
