// What the page test and the page benchmark share: the built page served on
// 127.0.0.1 (web/serve_site.mjs), Debian's chromium started headless on a
// new empty profile and driven through puppeteer-core, and the page's own
// state read back.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

export {serveFolder} from '../serve_site.mjs';

function onPath(name) {
  for (const folder of (process.env.PATH || '').split(':')) {
    const file = path.join(folder, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {
      // not here
    }
  }
  return null;
}

// KURVO_CHROMIUM names the browser; else chromium on PATH.
export function findChromium() {
  const named = process.env.KURVO_CHROMIUM;
  if (named) return named;
  const found = ['chromium', 'chromium-browser'].map(onPath).find(Boolean);
  if (!found) {
    throw new Error('chromium not found: install Debian chromium or set KURVO_CHROMIUM');
  }
  return found;
}

// Chromium headless on a new empty profile, asked for nothing from the
// network, its DevTools on 127.0.0.1; puppeteer connects to it.
export async function startChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kurvo-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-address=127.0.0.1',
    '--remote-debugging-port=0', '--window-size=1024,900', 'about:blank',
  ];
  // The sandbox cannot start as root.
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  const child = spawn(findChromium(), args, {stdio: ['ignore', 'ignore', 'pipe']});
  const lines = readline.createInterface({input: child.stderr});
  const endpoint = await new Promise((resolve, reject) => {
    const said = [];
    lines.on('line', (line) => {
      said.push(line);
      const match = line.match(/^DevTools listening on (ws:\/\/\S+)/);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${said.join('\n')}`)));
    child.on('error', reject);
  });
  lines.on('line', () => {});  // keep reading, so that chromium never blocks on it
  const browser = await puppeteer.connect({browserWSEndpoint: endpoint, defaultViewport: null});
  return {
    browser,
    async close() {
      const exited = child.exitCode !== null ? Promise.resolve() : once(child, 'exit');
      await browser.close().catch(() => child.kill());
      await exited;
      // Helper processes may still be leaving their files as it ends.
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10});
    },
  };
}

// A page of the site with kurvo on this machine (or with the link's query,
// "?machine=ega&plot=x"), once the program waits for its first key; device
// is one of puppeteer's KnownDevices, emulated from the start.
export async function openKurvo(browser, siteUrl, machine, {downloads, query, device} = {}) {
  const page = await browser.newPage();
  if (downloads) {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior',
                       {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  }
  if (device) await page.emulate(device);
  await page.goto(`${siteUrl}${query ?? `?machine=${encodeURIComponent(machine)}`}`);
  await waitIdle(page, 0);
  return page;
}

export function idleCount(page) {
  return page.evaluate(() => window.kurvoPage.idleCount);
}

// Waits until the program has come to a key wait with nothing left to take,
// after the given count of such waits.
export async function waitIdle(page, after) {
  await page.waitForFunction(
      (count) => {
        const kurvo = window.kurvoPage;
        return kurvo && kurvo.idle && kurvo.inputs.length === 0 && kurvo.idleCount > count;
      },
      {polling: 'raf', timeout: 60000}, after);
}

// Each step a key of the page's keyboard: a name as puppeteer knows it
// ("Enter", "Pause"), with modifiers before it ("Alt+KeyF", "Control+Pause"),
// or {text: "..."} typed character by character. The step over, the
// program waits for a key again.
export async function press(page, steps) {
  for (const step of steps) {
    const before = await idleCount(page);
    if (typeof step === 'object') {
      await page.keyboard.type(step.text);
    } else {
      const parts = step.split('+');
      const key = parts.pop();
      for (const modifier of parts) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
    }
    await waitIdle(page, before);
  }
}

// Waits until the page has told the screen in words (its live region) for
// the program's present key wait.
export async function waitDescribed(page) {
  await page.waitForFunction(() => {
    const kurvo = window.kurvoPage;
    return kurvo.idle && kurvo.describedAt === kurvo.idleCount;
  }, {polling: 'raf', timeout: 60000});
}

// What the live region says: its three lines.
export async function spoken(page) {
  await waitDescribed(page);
  return page.evaluate(() => ({
    top: document.getElementById('said-top').textContent,
    bottom: document.getElementById('said-bottom').textContent,
    graph: document.getElementById('said-graph').textContent,
  }));
}

// The canvas as width, height and RGBA bytes.
export async function canvasPixels(page) {
  const picture = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, base64: btoa(text)};
  });
  return {width: picture.width, height: picture.height,
          rgba: Buffer.from(picture.base64, 'base64')};
}
