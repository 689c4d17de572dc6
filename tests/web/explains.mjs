// SPDX-License-Identifier: MIT
// The page explains itself: a loading line until the first frame, a meta
// description, the keys and gamepad (beside the picture where the bars
// leave room, else behind the Keys button), the noscript text visible with
// JavaScript off, the page's buttons never over the picture, and after
// Escape the last picture still shown under the ended message.

import { check, BAR, WAIT_MS } from './harness.mjs';
import { newPage, settle } from './sizes.mjs';

// The page's buttons (and the keys panel) that meet the picture.
const buttonsOverPicture = () => window.__rule.over('#bar button, #keys').over.map((el) => el.id || el.textContent);

export async function pageExplainsItself(browser, url) {
  // The .data held back until the loading line has been read: it is up
  // meanwhile.
  const page = await newPage(browser, 'explains', { width: 800, height: 600 + BAR });
  await page.setRequestInterception(true);
  let release;
  const read = new Promise((resolve) => { release = resolve; });
  page.on('request', (request) => {
    if (request.url().endsWith('.data')) read.then(() => request.continue());
    else request.continue();
  });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => !document.getElementById('loading').hidden, { timeout: WAIT_MS }).catch(() => {});
  const during = await page.evaluate(() => ({ hidden: document.getElementById('loading').hidden,
    text: document.getElementById('loading').textContent }));
  release();
  await page.waitForFunction(() => window.__frames.length > 0, { timeout: WAIT_MS });
  const after = await page.evaluate(() => document.getElementById('loading').hidden);
  check(!during.hidden && /^(Loading the game…|Starting…)/.test(during.text) && after,
    `a loading line until the first frame ("${during.text}", then ${after ? 'gone' : 'still shown'})`);
  const description = await page.$eval('meta[name="description"]', (m) => m.content).catch(() => '');
  check(/arcade shooter/.test(description) && /W A S D/.test(description), `a meta description ("${description}")`);

  for (const [width, height, keysBeside] of [[800, 600 + BAR, false], [1024, 768, false], [1920, 1080, true]]) {
    await page.setViewport({ width, height });
    await settle(page);
    const state = await page.evaluate(() => ({
      beside: document.documentElement.classList.contains('keys-beside'),
      keys: !document.getElementById('keys').hidden,
      rows: document.querySelectorAll('#keys tr').length,
    }));
    if (!keysBeside) {
      await page.click('#keys-button');
      await page.waitForFunction(() => !document.getElementById('keys').hidden, { timeout: WAIT_MS }).catch(() => {});
    }
    const opened = await page.evaluate(() => !document.getElementById('keys').hidden);
    const over = keysBeside ? await page.evaluate(buttonsOverPicture) :
      (await page.evaluate(buttonsOverPicture)).filter((id) => id !== 'keys');
    check(state.beside === keysBeside && (keysBeside ? state.keys : !state.keys && opened) && state.rows >= 20 && over.length === 0,
      `${width}x${height}: the keys ${keysBeside ? 'beside the picture' : 'behind the Keys button'} (${state.rows} rows), ` +
      `no button over the picture${over.length ? ` (over it: ${over.join(', ')})` : ''}`);
    if (!keysBeside) await page.click('#keys-button');
  }

  // Escape: the last picture stays, the size and pixels of the last one shown.
  await page.setViewport({ width: 800, height: 600 + BAR });
  await settle(page);
  // What the page showed last (SDL then empties the canvas, and with it the
  // instrumentation's picture).
  await page.evaluate(() => { window.__before = { ...window.__shown, data: window.__shown.data.slice() }; });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: WAIT_MS });
  const kept = await page.evaluate(() => {
    const copy = document.getElementById('last-picture');
    if (!copy) return 'no picture';
    const shown = window.__before;
    const pixels = copy.getContext('2d').getImageData(0, 0, copy.width, copy.height).data;
    let differ = 0;
    for (let i = 0; i < pixels.length; ++i) if (pixels[i] !== shown.data[i]) ++differ;
    const box = copy.getBoundingClientRect();
    return `${copy.width}x${copy.height}, ${differ} bytes differ from the last frame, ${Math.round(box.width)}x${Math.round(box.height)} on the page`;
  });
  check(/^800x600, 0 bytes differ.*800x600 on the page$/.test(kept), `after Escape the last picture stays (${kept})`);
  await page.close();

  const off = await browser.newPage();
  await off.setJavaScriptEnabled(false);
  await off.setViewport({ width: 800, height: 600 + BAR });
  await off.goto(url, { waitUntil: 'load' });
  const visible = await off.evaluate(() => {
    const p = document.querySelector('noscript p');
    if (!p) return '';
    const box = p.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top === p || p.contains(top) ? p.textContent.replace(/\s+/g, ' ') : '';
  });
  check(/needs JavaScript/.test(visible), `with JavaScript off, the noscript text is visible ("${visible}")`);
  await off.close();
}
