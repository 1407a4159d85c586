// The page test: kurvo's web page in Debian's chromium, driven with real
// key events, against the native kurvo running the same keys as a key
// script. On each machine the canvas must show the native screenshot dot
// for dot at every step, the screenshot button and Alt-O must offer the
// very PNG files the native build writes, and the page must say how each
// run ended: Alt-Q and a key give exit code 0, Ctrl-Break 255.
//
//   node web/test/page_test.mjs --kurvo build/kurvo --site build-web/site
//
// Prints one line a check and "N passed, M failed"; exit code 1 on a failure.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';

import {decodePng} from './png.mjs';
import {canvasPixels, idleCount, openKurvo, press, serveFolder, startChromium, waitIdle}
  from './harness.mjs';

const kMachines = ['vga', 'ega', 'cga', 'hgc', 'mda', 'mcga'];

// Each step: the keys as a key script has them and as the page's keyboard
// presses them. The screen after each step is compared.
const kSteps = [
  {name: 'title screen', script: '', keys: []},
  {name: 'plot', script: 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P',
   keys: ['Enter', 'Alt+KeyF', {text: '(x/2) + Sin(x)'}, 'Enter', 'Alt+KeyP'], screenshot: true},
  {name: 'scale', script: 'Alt-S "7" "2"', keys: ['Alt+KeyS', {text: '72'}]},
  {name: 'colours', script: 'Alt-L "fbb" Esc', keys: ['Alt+KeyL', {text: 'fbb'}, 'Escape']},
  {name: 'mode', script: 'Alt-M', keys: ['Alt+KeyM']},
  {name: 'help', script: 'Alt-H', keys: ['Alt+KeyH']},
  {name: 'cleared', script: 'Enter Alt-C', keys: ['Enter', 'Alt+KeyC']},
  {name: 'another plot', script: 'Alt-F "x^2/10" Enter Alt-P',
   keys: ['Alt+KeyF', {text: 'x^2/10'}, 'Enter', 'Alt+KeyP']},
  {name: 'printout', script: 'Alt-O', keys: ['Alt+KeyO'], printout: true},
  {name: 'closing screen', script: 'Alt-Q', keys: ['Alt+KeyQ']},
];

const {values: options} = parseArgs({options: {
  kurvo: {type: 'string', default: 'build/kurvo'},
  site: {type: 'string', default: 'build-web/site'},
}});

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok - ${name}`);
  } else {
    failed++;
    console.log(`not ok - ${name}${detail ? `: ${detail}` : ''}`);
  }
}

function compareWithNative(name, canvas, nativeFile) {
  const native = decodePng(fs.readFileSync(nativeFile));
  if (canvas.width !== native.width || canvas.height !== native.height) {
    check(name, false, `canvas ${canvas.width}x${canvas.height}, ` +
                       `native ${native.width}x${native.height}`);
    return;
  }
  let differing = 0;
  let first = -1;
  for (let i = 0; i < native.rgba.length; i += 4) {
    if (native.rgba.compare(canvas.rgba, i, i + 4, i, i + 4) !== 0) {
      if (first < 0) first = i / 4;
      differing++;
    }
  }
  check(name, differing === 0, differing === 0 ? '' :
        `${differing} dots differ, the first at (${first % native.width}, ` +
        `${Math.floor(first / native.width)})`);
}

function sameFile(name, got, nativeFile) {
  if (!got) {
    check(name, false, 'no file came');
    return;
  }
  const a = fs.readFileSync(got);
  const b = fs.readFileSync(nativeFile);
  check(name, a.equals(b), a.equals(b) ? '' : `${a.length} bytes, native ${b.length}`);
}

// The native kurvo through the same keys, a screenshot after each step.
function runNative(machine, folder) {
  const tokens = [];
  kSteps.forEach((step, index) => {
    if (step.script) tokens.push(step.script);
    tokens.push(`snap:${path.join(folder, `native-${index}.png`)}`);
  });
  tokens.push('Enter');
  execFileSync(options.kurvo, ['--machine', machine, '--keys', tokens.join(' '),
                               '--printer', path.join(folder, 'native-print.png')]);
}

// Downloads of the browser, by name, as they complete.
class Downloads {
  constructor(session) {
    this.session = session;
    this.names = new Map();
    this.done = [];
    this.waiters = [];
    session.on('Browser.downloadWillBegin', (event) => {
      this.names.set(event.guid, event.suggestedFilename);
    });
    session.on('Browser.downloadProgress', (event) => {
      if (event.state !== 'completed') return;
      const file = path.join(this.folder, this.names.get(event.guid));
      const waiter = this.waiters.shift();
      if (waiter) waiter(file); else this.done.push(file);
    });
  }
  async into(folder) {
    this.folder = folder;
    await this.session.send('Browser.setDownloadBehavior',
                            {behavior: 'allow', downloadPath: folder, eventsEnabled: true});
  }
  // The next completed download; a page that offers none within a minute
  // fails the check with its messages rather than hanging the test.
  next(page) {
    if (this.done.length > 0) return Promise.resolve(this.done.shift());
    return new Promise((resolve) => {
      const timer = setTimeout(async () => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        const said = await page.evaluate(() => window.kurvoPage.messages.join(' / '));
        console.log(`  no download came; the page said: ${said}`);
        resolve(null);
      }, 60000);
      const waiter = (file) => {
        clearTimeout(timer);
        resolve(file);
      };
      this.waiters.push(waiter);
    });
  }
}

async function statusText(page) {
  return page.$eval('#status', (element) => element.textContent);
}

async function testMachine(browser, downloads, siteUrl, machine, work) {
  const folder = path.join(work, machine);
  fs.mkdirSync(folder);
  runNative(machine, folder);
  await downloads.into(folder);
  const page = await openKurvo(browser, siteUrl, machine);
  const shape = await page.$eval('#canvas', (canvas) =>
    canvas.getBoundingClientRect().width / canvas.getBoundingClientRect().height);
  check(`${machine}: the screen is shown at 4:3`, Math.abs(shape - 4 / 3) < 0.01,
        `width / height ${shape}`);
  if (machine === 'vga') {
    // Full screen from the button, left again with F11, the window's key.
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen');
    // The largest 4:3 box of whole dots across that fits the screen.
    const full = await page.$eval('#canvas', (canvas) => {
      const box = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio;
      const across = box.width * ratio / canvas.width;
      const next = (across + 1) * canvas.width / ratio;
      return {shape: box.width / box.height, across,
              nextFits: next <= window.innerWidth && next * 3 / 4 <= window.innerHeight};
    });
    check('vga: full screen shows the largest 4:3 box of whole dots across',
          Math.abs(full.shape - 4 / 3) < 0.01 && Number.isInteger(full.across) &&
              full.across >= 1 && !full.nextFits, JSON.stringify(full));
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
  }
  for (const [index, step] of kSteps.entries()) {
    await press(page, step.keys);
    const nativeShot = path.join(folder, `native-${index}.png`);
    compareWithNative(`${machine}: ${step.name} dot for dot`, await canvasPixels(page),
                      nativeShot);
    if (step.screenshot) {
      const file = downloads.next(page);
      await page.click('#screenshot');
      sameFile(`${machine}: the screenshot button's PNG is the native screenshot`, await file,
               nativeShot);
    }
    if (step.printout) {
      sameFile(`${machine}: Alt-O's printout is the native --printer PNG`,
               await downloads.next(page), path.join(folder, 'native-print.png'));
    }
  }

  // The exit paths: a key on the closing screen ends with 0; a new run,
  // then Ctrl-Break on the title screen ends with 255.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.kurvoPage.state === 'ended', {timeout: 60000});
  const first = await page.evaluate(() => window.kurvoPage.exitCode);
  const firstText = await statusText(page);
  check(`${machine}: Alt-Q and a key end with exit code 0, shown on the page`,
        first === 0 && firstText.includes('exit code 0'), `${first}: ${firstText}`);
  const before = await idleCount(page);
  await page.keyboard.press('Enter');
  await waitIdle(page, before);
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.kurvoPage.state === 'ended', {timeout: 60000});
  const second = await page.evaluate(() => window.kurvoPage.exitCode);
  const secondText = await statusText(page);
  check(`${machine}: Ctrl-Break ends with exit code 255, shown on the page`,
        second === 255 && secondText.includes('exit code 255'), `${second}: ${secondText}`);
  await page.close();
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kurvo-page-test-'));
const site = await serveFolder(options.site);
const chromium = await startChromium();
try {
  const downloads = new Downloads(await chromium.browser.target().createCDPSession());
  for (const machine of kMachines) {
    try {
      await testMachine(chromium.browser, downloads, site.url, machine, work);
    } catch (error) {
      check(`${machine}: the run went through`, false, error.stack);
    }
  }
} finally {
  await chromium.close();
  site.close();
}
if (failed === 0) {
  fs.rmSync(work, {recursive: true, force: true});
} else {
  console.log(`The files of the failed checks are in ${work}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
