// SPDX-License-Identifier: MIT
// Installable and offline: after one visit the service worker holds the
// site, so that with the network gone (and the HTTP cache off, so that only
// the worker can answer) a reload starts the game and 1 plays; chromium
// finds no installability error; and a new build on the server is what the
// second reload after it shows. The site is a copy of its own here, served
// by a server of its own, so that the new build can be made in it.

import { cpSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WAIT_MS, check, failures, instrumentPage, serve } from './harness.mjs';

const firstFrame = (page) => page.waitForFunction(() => window.__frames && window.__frames.length > 0, { timeout: WAIT_MS })
  .then(() => true, () => false);

async function controlled(page) {
  return page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, { timeout: WAIT_MS })
    .then(() => true, () => false);
}

async function onePlays(page) {
  await page.keyboard.down('1');
  await new Promise((resolve) => setTimeout(resolve, 100));
  await page.keyboard.up('1');
  return page.waitForFunction(() => window.__frames.some((f) => f.ship), { timeout: WAIT_MS }).then(() => true, () => false);
}

export async function offlineAndInstallable(browser, siteDir) {
  const copy = mkdtempSync(join(tmpdir(), 'brelvane-site-'));
  cpSync(siteDir, copy, { recursive: true });
  const { server, url } = await serve(copy);
  try {
    // In the default browser context: chromium installs nothing from an
    // incognito one. The copy's server is an origin of its own, so its
    // worker answers for nothing else.
    const page = await browser.newPage();
    page.on('pageerror', (error) => failures.push(`offline: page error: ${error.message}`));
    await page.setViewport({ width: 800, height: 640 });
    await page.evaluateOnNewDocument(instrumentPage);
    await page.goto(url, { waitUntil: 'load' });
    const started = (await firstFrame(page)) && (await controlled(page));
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    check(started && installabilityErrors.length === 0,
      `installable: a service worker holds the page, no installability error (${JSON.stringify(installabilityErrors)})`);

    await page.setCacheEnabled(false);
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    check((await firstFrame(page)) && (await onePlays(page)), 'offline: a reload starts the game and 1 plays');
    await page.setOfflineMode(false);

    // A new build: new page bytes, and so a new content hash in sw.js. The
    // server's clock moves on too, as a build a second later would have it.
    const index = join(copy, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('</head>', '<meta name="build" content="new">\n</head>'));
    const worker = join(copy, 'sw.js');
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/brelvane-shooter-[0-9a-f]+/, 'brelvane-shooter-0123456789abcdef'));
    const later = new Date(Date.now() + 5000);
    for (const file of [index, worker]) utimesSync(file, later, later);
    const build = () => page.evaluate(() => document.querySelector('meta[name="build"]')?.content ?? 'old');
    await page.reload({ waitUntil: 'load' });
    await firstFrame(page);
    const first = await build();
    // The worker's update is under way from the first reload; the second
    // waits for the new one to be in charge (it drops the old cache then).
    await page.waitForFunction(() => caches.keys().then((names) => names.join() === 'brelvane-shooter-0123456789abcdef'),
      { timeout: WAIT_MS }).catch(() => {});
    await page.reload({ waitUntil: 'load' });
    await firstFrame(page);
    const second = await build();
    check(second === 'new', `a new build is served by the second reload (the first: ${first}, the second: ${second})`);
    await page.close();
  } finally {
    server.kill();
    rmSync(copy, { recursive: true, force: true });
  }
}
