// SPDX-License-Identifier: MIT
// The page's own messages around the game: the game's failure line shown on
// the page, Play again once the game has ended, and an error after the game
// has started said as the game stopping, not as failing to start.

import { WAIT_MS, check, openGame } from './harness.mjs';

const message = () => {
  const box = document.getElementById('message');
  return {
    shown: !box.hidden,
    text: document.getElementById('message-text').textContent,
    failure: box.classList.contains('failure'),
  };
};

// After Escape ended the game (the page says so): Play again has the focus,
// so Enter replays, and clicking it starts the game afresh, which presents a
// new first frame.
export async function playAgainRestarts(page, label) {
  const focused = await page.evaluate(() => document.activeElement?.id ?? null);
  check(focused === 'again', `${label}: Play again has the focus once the game has ended (${focused})`);
  // A reload starts the frames afresh; a restart in place adds to them.
  await page.evaluate(() => { window.__framesAtTheEnd = window.__frames.length; });
  await page.click('#again');
  const restarted = await page.waitForFunction(() => document.getElementById('message').hidden &&
      window.__frames.length > (window.__framesAtTheEnd ?? 0), { timeout: WAIT_MS })
    .then(() => true, () => false);
  check(restarted, `${label}: Play again starts a fresh game (the message gone, a new first frame)`);
}

// An uncaught error once the game runs: "The game stopped: ...".
export async function errorInPlayStops(browser, url, label) {
  const page = await openGame(browser, url, label);
  // The error is this check's own, not a failure of the page.
  page.removeAllListeners('pageerror');
  page.removeAllListeners('console');
  // Thrown by a script of the page's own: one the test evaluates would be
  // reported as a cross-origin "Script error.", without its message.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = "setTimeout(() => { throw new Error('an error in play'); });";
    document.body.appendChild(script);
  });
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const shown = await page.evaluate(message);
  check(shown.failure && /^The game stopped: .*an error in play/.test(shown.text),
    `${label}: an error after the first frame says the game stopped ("${shown.text}")`);
  await page.close();
}

// Runs in the page before its scripts: as the page hands the game its
// Module, the face is taken out of the game's file system once the files are
// loaded and before main runs, so the game itself fails with its one line.
function faceRemovedBeforeMain() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (given) => {
      if (given === module) return;  // the game's script assigns it back
      const initialised = given.onRuntimeInitialized;
      given.onRuntimeInitialized = () => {
        given.FS_unlink('/DejaVuSans-Bold.ttf');
        if (initialised) initialised();
      };
      module = given;
    },
  });
}

// The game's failure line (report_failure), on the page rather than only in
// the console: a failure inside the game never leaves a black canvas.
export async function gameFailureShown(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(faceRemovedBeforeMain);
  await page.goto(url, { waitUntil: 'load' });
  const shown = await page.waitForFunction(() => !document.getElementById('message').hidden,
    { timeout: WAIT_MS }).then(() => page.evaluate(message), () => ({ shown: false, text: '' }));
  check(shown.shown && shown.failure && /no usable font: DejaVuSans-Bold\.ttf is missing/.test(shown.text),
    `without the face in the game's files: its own line on the page ("${shown.text}")`);
  await page.close();
}
