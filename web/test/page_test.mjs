// The page test: kurvo's web page in Debian's chromium, driven with real
// key events, taps and text input, against the native kurvo running the same
// keys as a key script. The canvas must show the native screenshot dot for
// dot at every step, on a desktop and on a phone (its taps, its text field,
// the key strip); the screenshot button and Alt-O must offer the very PNG
// files the native build writes; the page must say how each run ended and
// start again with the formula typed back in; a keyboard alone must reach
// every control and leave the browser its keys; links, paste, the text
// alternative (and axe-core's check), the offline reload and the failures
// to load are checked too.
//
//   node web/test/page_test.mjs --kurvo build/kurvo --site build-web/site [--only NAME]...
//
// --only runs the named parts alone: a machine (vga, ega, ...), phone,
// keyboard, accessibility, paste, links, offline, load failures.
//
// Prints one line a check and "N passed, M failed"; exit code 1 on a failure.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';
import {KnownDevices} from 'puppeteer-core';

import {decodePng} from './png.mjs';
import {canvasPixels, idleCount, openKurvo, press, serveFolder, spoken, startChromium, waitIdle}
  from './harness.mjs';

const kMachines = ['vga', 'ega', 'cga', 'hgc', 'mda', 'mcga'];
// The machines that draw the graph in a graphics mode (an MDA shows the
// Hercules card's bytes as characters).
const kGraphicsMachines = new Set(['vga', 'ega', 'cga', 'hgc', 'mcga']);
const kPhone = KnownDevices['iPhone 13'];  // 390x844 CSS pixels, 3 device pixels each

// Each step: the keys as a key script has them and as the page's keyboard
// presses them. The screen after each step is compared.
const kSteps = [
  {name: 'title screen', script: '', keys: []},
  {name: 'plot', script: 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P',
   keys: ['Enter', 'Alt+KeyF', {text: '(x/2) + Sin(x)'}, 'Enter', 'Alt+KeyP'], screenshot: true,
   said: {bottom: 'Fcn(X) = (x/2) + Sin(x)', graph: 'Graph of (x/2) + Sin(x), scale 10.'}},
  {name: 'scale', script: 'Alt-S "7" "2"', keys: ['Alt+KeyS', {text: '72'}]},
  {name: 'colours', script: 'Alt-L "fbb" Esc', keys: ['Alt+KeyL', {text: 'fbb'}, 'Escape']},
  {name: 'mode', script: 'Alt-M', keys: ['Alt+KeyM']},
  {name: 'help', script: 'Alt-H', keys: ['Alt+KeyH']},
  {name: 'cleared', script: 'Enter Alt-C', keys: ['Enter', 'Alt+KeyC'],
   said: {bottom: 'Fcn(X) =', graph: 'Axes at scale 100, nothing plotted.'}},
  {name: 'another plot', script: 'Alt-F "x^2/10" Enter Alt-P',
   keys: ['Alt+KeyF', {text: 'x^2/10'}, 'Enter', 'Alt+KeyP']},
  {name: 'printout', script: 'Alt-O', keys: ['Alt+KeyO'], printout: true},
  {name: 'closing screen', script: 'Alt-Q', keys: ['Alt+KeyQ']},
];

// The phone's steps: a tap on the screen, text through the page's text
// field (as a phone's keyboard enters it), or keys of the strip; every
// key of the strip is used.
const kPhoneSteps = [
  {name: 'title screen', script: '', acts: []},
  {name: 'a tap leaves the title screen', script: 'Enter', acts: [{tap: true}]},
  {name: 'Function (Alt-F)', script: 'Alt-F', acts: [{strip: 'Alt-F'}]},
  {name: 'a formula through the text field', script: '"(x/2)+Sin(x)+11"',
   acts: [{field: '(x/2)+Sin(x)+11'}]},
  {name: 'Backspace', script: 'Backspace', acts: [{strip: 'Backspace'}]},
  {name: 'Left, Left', script: 'Left Left', acts: [{strip: 'Left'}, {strip: 'Left'}]},
  {name: 'Del', script: 'Del', acts: [{strip: 'Del'}]},
  {name: 'Home, Right, Up, Down', script: 'Home Right Up Down',
   acts: [{strip: 'Home'}, {strip: 'Right'}, {strip: 'Up'}, {strip: 'Down'}]},
  {name: 'End', script: 'End', acts: [{strip: 'End'}]},
  {name: 'Enter, Plot (Alt-P)', script: 'Enter Alt-P', acts: [{strip: 'Enter'}, {strip: 'Alt-P'}]},
  {name: 'Scale (Alt-S) 3', script: 'Alt-S "3"', acts: [{strip: 'Alt-S'}, {strip: '3'}]},
  {name: 'Colours (Alt-L) F B Esc', script: 'Alt-L "f" "b" Esc',
   acts: [{strip: 'Alt-L'}, {strip: 'F'}, {strip: 'B'}, {strip: 'Esc'}]},
  {name: 'Mode (Alt-M)', script: 'Alt-M', acts: [{strip: 'Alt-M'}]},
  {name: 'Help (Alt-H)', script: 'Alt-H', acts: [{strip: 'Alt-H'}]},
  {name: 'a tap leaves the help', script: 'Enter', acts: [{tap: true}]},
  {name: 'Clear (Alt-C)', script: 'Alt-C', acts: [{strip: 'Alt-C'}]},
  {name: 'a formula from the field and the digits', script: 'Alt-F "x^2/40+1" Enter Alt-P',
   acts: [{strip: 'Alt-F'}, {field: 'x^'}, {strip: '2'}, {field: '/'}, {strip: '4'},
          {strip: '0'}, {field: '+'}, {strip: '1'}, {strip: 'Enter'}, {strip: 'Alt-P'}]},
  {name: 'Scale (Alt-S) 0', script: 'Alt-S "0"', acts: [{strip: 'Alt-S'}, {strip: '0'}]},
  {name: 'Print (Alt-O)', script: 'Alt-O', acts: [{strip: 'Alt-O'}], printout: true},
  {name: 'Quit (Alt-Q)', script: 'Alt-Q', acts: [{strip: 'Alt-Q'}]},
];

const {values: options} = parseArgs({options: {
  kurvo: {type: 'string', default: 'build/kurvo'},
  site: {type: 'string', default: 'build-web/site'},
  only: {type: 'string', multiple: true, default: []},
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

function differences(canvas, native) {
  if (canvas.width !== native.width || canvas.height !== native.height) {
    return `canvas ${canvas.width}x${canvas.height}, native ${native.width}x${native.height}`;
  }
  let differing = 0;
  let first = -1;
  for (let i = 0; i < native.rgba.length; i += 4) {
    if (native.rgba.compare(canvas.rgba, i, i + 4, i, i + 4) !== 0) {
      if (first < 0) first = i / 4;
      differing++;
    }
  }
  return differing === 0 ? '' : `${differing} dots differ, the first at ` +
      `(${first % native.width}, ${Math.floor(first / native.width)})`;
}

async function compareWithNative(name, page, nativeFile) {
  const problem = differences(await canvasPixels(page), decodePng(fs.readFileSync(nativeFile)));
  check(name, problem === '', problem);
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

// The native kurvo through the steps' keys as one key script, with a
// screenshot after each step; returns the screenshots' files.
function runNative(folder, name, steps, args) {
  const tokens = [];
  const shots = steps.map((step, index) => {
    if (step.script) tokens.push(step.script);
    const shot = path.join(folder, `${name}-${index}.png`);
    tokens.push(`snap:${shot}`);
    return shot;
  });
  execFileSync(options.kurvo, [...args, '--keys', tokens.join(' ')]);
  return shots;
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

function canvasBox(page) {
  return page.$eval('#canvas', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return {width: box.width, height: box.height};
  });
}

async function waitEnded(page) {
  await page.waitForFunction(() => window.kurvoPage.state === 'ended', {timeout: 60000});
  return page.evaluate(() => window.kurvoPage.exitCode);
}

// ---- The desktop, on every machine ----

async function testMachine(browser, downloads, siteUrl, machine, work) {
  const folder = path.join(work, machine);
  fs.mkdirSync(folder);
  const shots = runNative(folder, 'native', kSteps,
                          ['--machine', machine, '--printer', path.join(folder, 'native-print.png')]);
  const restartShot = path.join(folder, 'native-restart.png');
  execFileSync(options.kurvo, ['--machine', machine, '--keys', 'Enter Alt-F "x^2/10"',
                               '--screenshot', restartShot]);
  await downloads.into(folder);
  const page = await openKurvo(browser, siteUrl, machine);
  const box = await canvasBox(page);
  check(`${machine}: the screen is shown at 4:3`, Math.abs(box.width / box.height - 4 / 3) < 0.01,
        JSON.stringify(box));
  if (machine === 'vga') await testFullScreen(page);
  let sameSize = true;
  for (const [index, step] of kSteps.entries()) {
    await press(page, step.keys);
    await compareWithNative(`${machine}: ${step.name} dot for dot`, page, shots[index]);
    const now = await canvasBox(page);
    if (now.width !== box.width || now.height !== box.height) sameSize = false;
    if (step.said && kGraphicsMachines.has(machine)) {
      const words = await spoken(page);
      check(`${machine}: ${step.name}: the text alternative says so`,
            words.bottom === step.said.bottom && words.graph === step.said.graph &&
                words.top.startsWith('Alt+ F=FuncEdit'), JSON.stringify(words));
    }
    if (step.screenshot) {
      const file = downloads.next(page);
      await page.click('#screenshot');
      sameFile(`${machine}: the screenshot button's PNG is the native screenshot`, await file,
               shots[index]);
    }
    if (step.printout) {
      sameFile(`${machine}: Alt-O's printout is the native --printer PNG`,
               await downloads.next(page), path.join(folder, 'native-print.png'));
    }
  }
  check(`${machine}: the screen keeps its size in every mode`, sameSize);

  // The exit paths: a key on the closing screen ends with 0, and one
  // action starts again with the last formula typed back in; a run chosen
  // from the PC list starts at the title, where Ctrl-Break ends with 255.
  await page.keyboard.press('Enter');
  const first = await waitEnded(page);
  const firstText = await statusText(page);
  check(`${machine}: Alt-Q and a key end with exit code 0, shown on the page`,
        first === 0 && firstText.includes('exit code 0'), `${first}: ${firstText}`);
  const offer = await page.$eval('#ended', (element) => ({
    shown: !element.hidden, text: element.innerText,
    focused: document.activeElement.id,
  }));
  check(`${machine}: where the run ended the page offers to start again with the formula`,
        offer.shown && offer.text.includes('Start again with x^2/10') &&
            offer.focused === 'restart', JSON.stringify(offer));
  let before = await idleCount(page);
  await page.keyboard.press('Enter');
  await waitIdle(page, before);
  await compareWithNative(`${machine}: Enter starts again with the formula typed back in`, page,
                          restartShot);
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  const inEditor = await waitEnded(page);
  check(`${machine}: Ctrl-Break in the function line ends with exit code 0, as natively`,
        inEditor === 0, String(inEditor));
  before = await idleCount(page);
  await page.select('#machine', machine);
  await waitIdle(page, before);
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  const second = await waitEnded(page);
  const secondText = await statusText(page);
  check(`${machine}: Ctrl-Break on the title screen ends with exit code 255, shown on the page`,
        second === 255 && secondText.includes('exit code 255'), `${second}: ${secondText}`);
  await page.close();
}

// Full screen from the button, left again with F11, the window's key: the
// largest 4:3 box, or a whole number of device pixels per dot across the
// 640 dots of the graph where that still fills 85% of it.
async function testFullScreen(page) {
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'screen');
  // The page lays the screen out again once the box has its new size.
  await page.waitForFunction(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return box.width <= window.innerWidth && box.height <= window.innerHeight;
  }, {polling: 'raf', timeout: 10000}).catch(() => {});
  const full = await page.$eval('#canvas', (canvas) => {
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const largest = Math.min(window.innerWidth, window.innerHeight * 4 / 3) * ratio;
    return {shape: box.width / box.height, width: box.width * ratio, largest,
            wide: box.width <= window.innerWidth && box.height <= window.innerHeight};
  });
  const whole = full.largest - full.largest % 640;
  const expected = whole >= 0.85 * full.largest ? whole : full.largest;
  check('vga: full screen shows the largest 4:3 box, in whole dots where they fill 85% of it',
        Math.abs(full.shape - 4 / 3) < 0.01 && full.wide && Math.abs(full.width - expected) < 1,
        JSON.stringify({...full, expected}));
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement === null);
}

// ---- A phone ----

async function act(page, acts) {
  for (const step of acts) {
    const before = await idleCount(page);
    if (step.tap) {
      const box = await page.$eval('#canvas', (canvas) => {
        const rect = canvas.getBoundingClientRect();
        return {x: rect.x + rect.width / 2, y: rect.y + rect.height / 2};
      });
      await page.touchscreen.tap(box.x, box.y);
    } else if (step.strip) {
      await page.tap(`#strip [data-strip="${step.strip}"]`);
    } else {
      // As a phone's keyboard enters text: input events, no key events.
      for (const character of step.field) await page.keyboard.sendCharacter(character);
    }
    if (step.last) return;
    await waitIdle(page, before);
  }
}

async function testPhone(browser, downloads, siteUrl, work) {
  const folder = path.join(work, 'phone');
  fs.mkdirSync(folder);
  const shots = runNative(folder, 'native', kPhoneSteps,
                          ['--machine', 'vga', '--printer', path.join(folder, 'native-print.png')]);
  await downloads.into(folder);
  const page = await openKurvo(browser, siteUrl, 'vga', {device: kPhone});
  const layout = await page.evaluate(() => ({
    width: document.getElementById('canvas').getBoundingClientRect().width,
    window: window.innerWidth,
    strip: !document.getElementById('strip').hidden,
  }));
  check('phone: the screen takes at least 90% of the width, the key strip is shown',
        layout.width >= 0.9 * layout.window && layout.strip, JSON.stringify(layout));
  for (const [index, step] of kPhoneSteps.entries()) {
    await act(page, step.acts);
    await compareWithNative(`phone: ${step.name} dot for dot`, page, shots[index]);
    if (step.printout) {
      sameFile('phone: the printout is the native --printer PNG', await downloads.next(page),
               path.join(folder, 'native-print.png'));
    }
  }
  await act(page, [{tap: true, last: true}]);
  const code = await waitEnded(page);
  check('phone: a tap on the closing screen ends with exit code 0', code === 0, String(code));
  await page.tap('#restart');
  await waitIdle(page, 0);
  const state = await page.evaluate(() => [window.kurvoPage.state, window.kurvoPage.restart]);
  check('phone: a tap on Start again starts again with the formula',
        state[0] === 'running' && state[1].keys === 'Enter Alt-F "x^2/40+1"', JSON.stringify(state));
  await accessibility(page, 'phone');
  await page.close();
}

// ---- The keyboard alone ----

function focusedControl(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    const ringOf = (e) => {
      const style = getComputedStyle(e);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    };
    if (element.id === 'keyboard') {
      return {name: 'the screen', ring: ringOf(document.getElementById('screen'))};
    }
    const name = element.id || element.dataset.strip || element.dataset.key ||
                 element.getAttribute('href') || element.tagName;
    return {name, ring: ringOf(element)};
  });
}

// The controls a keyboard must reach: every one that is shown.
function shownControls(page) {
  return page.evaluate(() => [...document.querySelectorAll('select, button, a[href]')]
    .filter((element) => element.getClientRects().length > 0 && !element.closest('[hidden]'))
    .map((element) => element.id || element.dataset.strip || element.dataset.key ||
                      element.getAttribute('href')));
}

async function tabUntil(page, name, limit = 80) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    const focused = await focusedControl(page);
    if (focused.name === name) return seen;
    seen.push(focused);
  }
  return null;
}

async function pressedKeys(page, keys) {
  await page.evaluate(() => { window.kurvoKeysSeen = []; });
  for (const key of keys) {
    const parts = key.split('+');
    const last = parts.pop();
    for (const modifier of parts) await page.keyboard.down(modifier);
    await page.keyboard.press(last);
    for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
  }
  return page.evaluate(() => window.kurvoKeysSeen);
}

async function testKeyboardOnly(browser, siteUrl, work) {
  const folder = path.join(work, 'keyboard');
  fs.mkdirSync(folder);
  const steps = [
    {script: '"x"'}, {script: 'Alt-F'}, {script: '"(x/2)"'}, {script: 'Ctrl-S Enter'},
  ];
  const shots = runNative(folder, 'native', steps, ['--machine', 'vga']);
  const page = await openKurvo(browser, siteUrl, 'vga');
  // A listener after the page's own sees whether it took each key.
  await page.evaluate(() => {
    window.addEventListener('keydown', (event) => {
      window.kurvoKeysSeen?.push(`${event.key}:${event.defaultPrevented ? 'taken' : 'left'}`);
    });
  });
  const start = await focusedControl(page);
  check('keyboard: the screen has the focus at the start, with its ring',
        start.name === 'the screen' && start.ring, JSON.stringify(start));
  // The key strip shown from the keyboard, then Tab all the way round.
  const toToggle = await tabUntil(page, 'strip-toggle');
  await page.keyboard.press('Enter');
  const toggled = await page.$eval('#strip', (strip) => !strip.hidden);
  const rest = await tabUntil(page, 'the screen');
  const round = await tabUntil(page, 'the screen');
  const controls = await shownControls(page);
  const seen = [...(toToggle || []), ...(rest || []), ...(round || [])];
  const reached = new Set(seen.map((control) => control.name));
  const missed = controls.filter((name) => !reached.has(name) && name !== 'strip-toggle');
  const ringless = seen.filter((control) => !control.ring && control.name !== 'BODY')
    .map((control) => control.name);
  check('keyboard: Tab reaches every control, each with a ring, and comes back to the screen',
        toToggle !== null && rest !== null && round !== null && toggled && missed.length === 0 &&
            ringless.length === 0,
        JSON.stringify({missed, ringless, toggled}));

  // A key kurvo reads, pressed on a button, goes to kurvo and brings the
  // focus back to the screen; a strip key pressed with Enter keeps it.
  await tabUntil(page, 'screenshot');
  let before = await idleCount(page);
  await page.keyboard.type('x');
  await waitIdle(page, before);
  const back = await focusedControl(page);
  check('keyboard: a key on a button goes to kurvo, the focus back to the screen',
        back.name === 'the screen', back.name);
  await compareWithNative('keyboard: the title screen left with x, dot for dot', page, shots[0]);
  await tabUntil(page, 'Alt-F');
  before = await idleCount(page);
  await page.keyboard.press('Enter');
  await waitIdle(page, before);
  await compareWithNative('keyboard: Enter on the strip\'s Alt-F, dot for dot', page, shots[1]);
  await press(page, [{text: '(x/2)'}]);
  await compareWithNative('keyboard: the formula typed after it, dot for dot', page, shots[2]);

  // What the page takes and what it leaves to the browser: Ctrl-S only
  // while the function line is edited; reload, the address bar, find,
  // print, save, developer tools, zoom, tabs and Tab always.
  const ctrlS = await pressedKeys(page, ['Control+KeyS']);
  await press(page, ['Enter']);
  await compareWithNative('keyboard: Ctrl-S and Enter in the function line, dot for dot', page,
                          shots[3]);
  const browserKeys = ['F5', 'Control+KeyR', 'Control+KeyL', 'Alt+KeyD', 'F6', 'Control+KeyF',
                       'Control+KeyP', 'Control+KeyS', 'Control+KeyD', 'Control+KeyJ',
                       'Control+KeyU', 'Control+Shift+KeyI', 'Control+Shift+KeyJ',
                       'Control+Minus', 'Control+Equal', 'Control+Digit0', 'Alt+Digit1',
                       'Alt+ArrowLeft', 'F1', 'Shift+F5', 'Shift+Tab', 'Tab'];
  const left = await pressedKeys(page, browserKeys);
  const takenLeft = left.filter((seen) => seen.endsWith(':taken'));
  check('keyboard: the browser keeps its keys', takenLeft.length === 0 &&
            left.length >= browserKeys.length, JSON.stringify(takenLeft));
  check('keyboard: Ctrl-S is kurvo\'s in the function line', ctrlS.includes('s:taken'),
        JSON.stringify(ctrlS));
  await compareWithNative('keyboard: none of the browser\'s keys reached kurvo', page, shots[3]);
  await page.close();
}

// ---- The screen reader's view ----

const require = createRequire(import.meta.url);
const kAxe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

async function accessibility(page, name) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({content: kAxe});
  }
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {resultTypes: ['violations']});
    return result.violations.map((violation) => ({
      id: violation.id, impact: violation.impact, nodes: violation.nodes.length,
    }));
  });
  const serious = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  check(`${name}: axe-core finds nothing serious or critical`, serious.length === 0,
        JSON.stringify(serious));
}

async function testAccessibility(browser, siteUrl) {
  const page = await openKurvo(browser, siteUrl, 'vga');
  await accessibility(page, 'desktop, title screen');
  await page.click('#strip-toggle');
  await press(page, ['Enter', 'Alt+KeyF', {text: 'Sin(x)'}, 'Enter', 'Alt+KeyP']);
  const words = await spoken(page);
  check('desktop: the text alternative follows the screen, in a polite live region',
        words.graph === 'Graph of Sin(x), scale 10.' && words.bottom === 'Fcn(X) = Sin(x)' &&
            await page.$eval('#screen-text', (element) => element.getAttribute('aria-live')) ===
                'polite' &&
            await page.$eval('#keyboard', (element) =>
              element.getAttribute('aria-describedby')) === 'screen-text',
        JSON.stringify(words));
  await accessibility(page, 'desktop, graph with the key strip');
  await press(page, ['Alt+KeyQ']);
  await page.keyboard.press('Enter');
  await waitEnded(page);
  await accessibility(page, 'desktop, the run ended');
  await page.close();
}

// ---- Paste ----

async function testPaste(browser, siteUrl, work) {
  const folder = path.join(work, 'paste');
  fs.mkdirSync(folder);
  const shots = runNative(folder, 'native', [{script: 'Enter'}, {script: 'Alt-F "Sin(x)/2"'}],
                          ['--machine', 'ega']);
  const page = await openKurvo(browser, siteUrl, 'ega');
  await browser.defaultBrowserContext().overridePermissions(
      siteUrl, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const paste = async (text) => {
    await page.evaluate((value) => navigator.clipboard.writeText(value), text);
    const before = await idleCount(page);
    const messages = await page.evaluate(() => window.kurvoPage.messages.length);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    // Each paste here says something; one that types keys wakes kurvo.
    await page.waitForFunction((count) => window.kurvoPage.messages.length > count,
                               {timeout: 60000}, messages);
    if (!(await page.evaluate(() => window.kurvoPage.idle))) await waitIdle(page, before);
    return page.evaluate(() => document.getElementById('message').textContent);
  };
  await press(page, ['Enter']);
  const outside = await paste('x');
  await compareWithNative('paste: outside the function line it types nothing', page, shots[0]);
  check('paste: outside the function line the page says where it goes',
        outside.includes('while it is edited'), outside);
  await press(page, ['Alt+KeyF']);
  const said = await paste('Sin(x)/2\u20ac\r\n');
  await compareWithNative('paste: Ctrl+V types the text into the function line', page, shots[1]);
  check('paste: the characters no PC key types are named', said.includes("'\u20ac' (U+20AC)") &&
            said.includes('a line break'), said);
  await page.close();
}

// ---- Links ----

async function testLinks(browser, siteUrl, work) {
  const folder = path.join(work, 'links');
  fs.mkdirSync(folder);
  const native = (name, args) => {
    const file = path.join(folder, `${name}.png`);
    execFileSync(options.kurvo, [...args, file]);
    return file;
  };
  const plotted = native('plot', ['--machine', 'ega', '--plot', 'x^2', '--plot', 'Sin(x)',
                                  '--scale', '100', '-o']);
  const page = await openKurvo(browser, siteUrl, null,
                               {query: '?machine=ega&plot=x^2&plot=Sin(x)&scale=100'});
  await compareWithNative('link: plot= types the keys of kurvo --plot, dot for dot', page,
                          plotted);
  const words = await spoken(page);
  check('link: the visitor is left at the graph, which the page names',
        await page.evaluate(() => window.kurvoPage.state === 'running') &&
            words.graph === 'Graph of x^2 and Sin(x), scale 100.', JSON.stringify(words));
  await page.click('#link');
  const link = await page.evaluate(() => window.kurvoPage.link);
  check('link: Link gives the link of the machine and the formulas shown',
        link.endsWith('/?machine=ega&plot=x^2&plot=Sin(x)&scale=100'), link);
  await page.close();

  const keyed = native('keys', ['--machine', 'cga+mda', '--keys', 'Enter Alt-F "x" Enter Alt-P',
                                '--screenshot']);
  const keys = await openKurvo(browser, siteUrl, null, {
    query: `?machine=cga+mda&keys=${encodeURIComponent('Enter Alt-F "x" Enter Alt-P')}`,
  });
  await compareWithNative('link: keys= takes a key script as --keys does, + in a machine list',
                          keys, keyed);
  check('link: the page names the machine list', (await statusText(keys)) === 'kurvo on cga+mda',
        await statusText(keys));
  await keys.close();

  // A bad link: the whole message, every line, and a way on.
  const cases = [
    {query: '?machine=foo', code: 2, lines: ['kurvo: --machine: ', 'docs/web.md'],
     machine: 'vga'},
    {query: '?machine=cga&plot=x%2B', code: 1, lines: ["'x+'", '  x+'], machine: 'cga'},
    {query: '?machine=ega&scale=100', code: 2, lines: ['--scale goes with --plot'],
     machine: 'ega'},
    {query: '?machine=vga&keys=Bogus', code: 2, lines: ["key script token 1 'Bogus'"],
     machine: 'vga'},
    {query: '?machine=%E0', code: 2, lines: ["the link's part 'machine=%E0' is not well encoded"],
     machine: 'vga'},
  ];
  for (const c of cases) {
    const bad = await browser.newPage();
    await bad.goto(`${siteUrl}${c.query}`);
    const code = await waitEnded(bad);
    const shown = await bad.evaluate(() => ({
      message: document.getElementById('message').textContent,
      said: window.kurvoPage.messages.length,
      restart: window.kurvoPage.restart.machine,
    }));
    check(`link: ${c.query} shows its whole message and starts again on ${c.machine}`,
          code === c.code && c.lines.every((line) => shown.message.includes(line)) &&
              shown.message.split('\n').length === shown.said && shown.restart === c.machine,
          JSON.stringify({code, ...shown}));
    await bad.close();
  }
  const noted = await openKurvo(browser, siteUrl, null, {query: '?machine=mcga&utm_source=x'});
  const note = await noted.evaluate(() => document.getElementById('message').textContent);
  check('link: a parameter the page does not know is named, and kurvo runs',
        note.includes("'utm_source'") && (await statusText(noted)) === 'kurvo on mcga', note);
  await noted.close();
}

// ---- Without the network, and what cannot load ----

async function testOffline(browser, work) {
  const folder = path.join(work, 'offline');
  fs.mkdirSync(folder);
  const [title] = runNative(folder, 'native', [{script: ''}], ['--machine', 'vga']);
  const site = await serveFolder(options.site);
  const page = await openKurvo(browser, site.url, 'vga');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 60000});
  const session = await page.createCDPSession();
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  check('offline: the page can be installed', installabilityErrors.length === 0,
        JSON.stringify(installabilityErrors));
  site.close();
  await page.reload();
  await waitIdle(page, 0);
  await compareWithNative('offline: with its server gone the page reloads and runs', page, title);
  await page.close();
}

async function testLoadFailures(browser, work) {
  const folder = path.join(work, 'no-wasm');
  fs.cpSync(options.site, folder, {recursive: true,
                                   filter: (source) => !path.basename(source).startsWith('kurvo.wasm')});
  const site = await serveFolder(folder);
  const page = await browser.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => window.kurvoPage.state === 'failed', {timeout: 60000});
  const said = await statusText(page);
  check('a missing kurvo.wasm is said plainly', said.startsWith('kurvo could not be loaded') &&
            said.includes('kurvo.wasm') && !/abort|fetching/i.test(said), said);
  await page.close();

  const off = await browser.newPage();
  await off.setJavaScriptEnabled(false);
  await off.goto(site.url);
  const tree = JSON.stringify(await off.accessibility.snapshot());
  check('without JavaScript the page says what it needs', tree.includes('needs JavaScript'),
        tree.slice(0, 200));
  await off.close();
  site.close();
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kurvo-page-test-'));
const site = await serveFolder(options.site);
const chromium = await startChromium();
const runs = [
  ...kMachines.map((machine) => [machine,
                                 (downloads) => testMachine(chromium.browser, downloads, site.url,
                                                            machine, work)]),
  ['phone', (downloads) => testPhone(chromium.browser, downloads, site.url, work)],
  ['keyboard', () => testKeyboardOnly(chromium.browser, site.url, work)],
  ['accessibility', () => testAccessibility(chromium.browser, site.url)],
  ['paste', () => testPaste(chromium.browser, site.url, work)],
  ['links', () => testLinks(chromium.browser, site.url, work)],
  ['offline', () => testOffline(chromium.browser, work)],
  ['load failures', () => testLoadFailures(chromium.browser, work)],
];
try {
  const downloads = new Downloads(await chromium.browser.target().createCDPSession());
  for (const [name, test] of runs) {
    if (options.only.length > 0 && !options.only.includes(name)) continue;
    try {
      await test(downloads);
    } catch (error) {
      check(`${name}: the run went through`, false, error.stack);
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
