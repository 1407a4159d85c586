// The web page's figures, in Debian's chromium headless against the page
// served on 127.0.0.1 by the site's own server (web/serve_site.mjs):
//
//   sizes      every file the page loads (its service worker's list, and
//              the worker), as served compressed (.gz, .br) and gzip -9
//   load       navigation start to the title screen drawn, the cache and
//              the service worker left out, from the server that sends the
//              files compressed; on a slow line (1.6 Mbit/s, 150 ms) with
//              and without compression; from the service worker's cache
//   latency    a key event to its frame: drawn on the canvas, and the
//              animation frame after it (the frame that shows it)
//   idle       CPU of chromium's processes while kurvo waits for a key,
//              beside an empty page for the same time
//   plot       Alt-P on (x/2)+Sin(x), many in a row, per plot, beside the
//              native kurvo's time for the same plots in whole runs
//
//   tools/dev web-test                 # builds, and installs puppeteer-core
//   node bench/web_bench.mjs [--kurvo build/kurvo] [--site build-web/site]
//                            [--rounds 10] [--plots 200] [--idle-seconds 5]
//                            [--docs docs/web.md]
//
// --docs writes the figures into that file, between its lines
// "<!-- web_bench figures -->" and "<!-- end of the web_bench figures -->".
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';
import zlib from 'node:zlib';

import {openKurvo, press, serveFolder, startChromium, waitIdle} from '../web/test/harness.mjs';

const {values: options} = parseArgs({options: {
  kurvo: {type: 'string', default: 'build/kurvo'},
  site: {type: 'string', default: 'build-web/site'},
  rounds: {type: 'string', default: '10'},
  plots: {type: 'string', default: '200'},
  'idle-seconds': {type: 'string', default: '5'},
  docs: {type: 'string'},
}});
const rounds = Number(options.rounds);
const plots = Number(options.plots);
const idleSeconds = Number(options['idle-seconds']);

const kFormula = '(x/2) + Sin(x)';
const kAltP = 0x1900;
const kSlowLine = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                   uploadThroughput: 0.75e6 / 8};
const kSlowRounds = 3;

// The rows of the figures' table: what, the figure, the goal.
const figures = [];
function report(what, figure, goal = '') {
  figures.push([what, figure, goal]);
  console.log(`${what}: ${figure}${goal ? ` (goal: ${goal})` : ''}`);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
function describe(values, unit = 'ms') {
  return `median ${median(values).toFixed(1)} ${unit} ` +
         `(${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)})`;
}
const kilobytes = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;

// The service worker's list of the page's files, from the worker itself.
function pageFiles() {
  const worker = fs.readFileSync(path.join(options.site, 'kurvo_sw.js'), 'utf8');
  const list = JSON.parse(worker.match(/const kFiles = (\[[^\]]*\]);/)[1]);
  return [...list.filter((name) => name !== './'), 'kurvo_sw.js'];
}

function sizeOf(file) {
  return fs.existsSync(file) ? fs.statSync(file).size : null;
}

function sizes() {
  console.log('sizes (bytes: as built, served .gz, served .br, gzip -9)');
  const totals = {raw: 0, gz: 0, br: 0, gzip9: 0};
  for (const name of pageFiles()) {
    const file = path.join(options.site, name);
    const bytes = fs.readFileSync(file);
    // A PNG file is served as it is.
    const gz = sizeOf(`${file}.gz`) ?? bytes.length;
    const br = sizeOf(`${file}.br`) ?? bytes.length;
    const gzip9 = name.endsWith('.png') ? bytes.length : zlib.gzipSync(bytes, {level: 9}).length;
    totals.raw += bytes.length;
    totals.gz += gz;
    totals.br += br;
    totals.gzip9 += gzip9;
    console.log(`  ${name.padEnd(18)} ${[bytes.length, gz, br, gzip9]
      .map((n) => String(n).padStart(8)).join(' ')}`);
  }
  const wasm = path.join(options.site, 'kurvo.wasm');
  report('kurvo.wasm as built, served gzipped, served as brotli',
         `${kilobytes(sizeOf(wasm))}, ${kilobytes(sizeOf(`${wasm}.gz`))}, ` +
         `${kilobytes(sizeOf(`${wasm}.br`))}`);
  report('every file the page loads, service worker included, served gzipped (.gz)',
         `${kilobytes(totals.gz)} (${kilobytes(totals.raw)} as built; gzip -9: ` +
         `${kilobytes(totals.gzip9)}; brotli: ${kilobytes(totals.br)})`, 'under 300 KB');
}

// A new page with the cache off and the service worker left out, so that
// every file comes from the server; line sets the network's speed.
async function timedLoad(browser, siteUrl, {line = null, worker = false} = {}) {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  if (!worker) {
    await session.send('Network.setCacheDisabled', {cacheDisabled: true});
    await session.send('Network.setBypassServiceWorker', {bypass: true});
    // Nor does it install one, whose downloads would run into the next round.
    await page.evaluateOnNewDocument(() => {
      if (navigator.serviceWorker) navigator.serviceWorker.register = () => Promise.resolve();
    });
  }
  if (line) await session.send('Network.emulateNetworkConditions', line);
  await page.goto(`${siteUrl}?machine=vga`);
  await waitIdle(page, 0);
  const time = await page.evaluate(() => window.kurvoPage.firstFrameTime);
  await page.close();
  return time;
}

async function loadTimes(browser) {
  const compressed = await serveFolder(options.site);
  const plain = await serveFolder(options.site, {compressed: false});
  try {
    const times = [];
    for (let round = 0; round < rounds; round++) times.push(await timedLoad(browser, compressed.url));
    report('page load to the title screen, compressed, cache off', describe(times), 'under 300 ms');
    const slow = [];
    const slowPlain = [];
    for (let round = 0; round < kSlowRounds; round++) {
      slow.push(await timedLoad(browser, compressed.url, {line: kSlowLine}));
      slowPlain.push(await timedLoad(browser, plain.url, {line: kSlowLine}));
    }
    report('the same on a slow line (1.6 Mbit/s, 150 ms), compressed and not',
           `${describe(slow)}; ${describe(slowPlain)}`);
    // The first visit installs the service worker; later ones load from it.
    const first = await browser.newPage();
    await first.goto(`${compressed.url}?machine=vga`);
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await first.close();
    const cached = [];
    for (let round = 0; round < rounds; round++) {
      cached.push(await timedLoad(browser, compressed.url, {worker: true}));
    }
    report('the same from the service worker\'s cache', describe(cached));
  } finally {
    compressed.close();
    plain.close();
  }
}

// The time from the key's event to its frame, for keys pressed one at a
// time with the program waiting: to the picture drawn on the canvas, and to
// the animation frame that follows, the one that shows it.
async function keyLatency(page, name, step) {
  await page.evaluate(() => {
    const kurvo = window.kurvoPage;
    if (kurvo.benchShow) return;
    kurvo.benchShow = kurvo.show;
    kurvo.show = (...picture) => {
      kurvo.benchShow(...picture);
      const drawnAt = performance.now();
      requestAnimationFrame(() => {
        kurvo.benchDrawn = drawnAt - kurvo.lastKeyTime;
        kurvo.benchShown = performance.now() - kurvo.lastKeyTime;
      });
    };
  });
  const drawn = [];
  const shown = [];
  for (let round = 0; round < rounds; round++) {
    await page.evaluate(() => { window.kurvoPage.benchShown = null; });
    await press(page, [step]);
    await page.waitForFunction(() => window.kurvoPage.benchShown !== null, {polling: 'raf'});
    const [toDraw, toFrame] = await page.evaluate(() => [window.kurvoPage.benchDrawn,
                                                         window.kurvoPage.benchShown]);
    drawn.push(toDraw);
    shown.push(toFrame);
  }
  report(`a key to its frame: ${name}`, `drawn ${describe(drawn)}, its frame ${describe(shown)}`,
         'under 20 ms');
}

async function latencies(browser, siteUrl) {
  const page = await openKurvo(browser, siteUrl, 'vga');
  await press(page, ['Enter', 'Alt+KeyF']);
  await keyLatency(page, 'a character in the editor', 'KeyX');
  await press(page, ['Enter', 'Alt+KeyC', 'Alt+KeyF', {text: kFormula}, 'Enter']);
  await keyLatency(page, 'Alt-P, a plot of (x/2)+Sin(x)', 'Alt+KeyP');
  await keyLatency(page, 'Alt-C, clearing the graph', 'Alt+KeyC');
  await page.close();
}

async function processCpuSeconds(session) {
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const process of processInfo) byType[process.type] = (byType[process.type] || 0) + process.cpuTime;
  return byType;
}

async function measureIdle(browser, page) {
  const session = await browser.target().createCDPSession();
  const metrics = async () => (await page.metrics()).TaskDuration;
  const before = await processCpuSeconds(session);
  const tasksBefore = await metrics();
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const after = await processCpuSeconds(session);
  const tasks = await metrics() - tasksBefore;
  await session.detach();
  const percent = (seconds) => `${(100 * seconds / idleSeconds).toFixed(2)} %`;
  const parts = Object.keys(after).map((type) => `${type} ${percent(after[type] - (before[type] || 0))}`);
  return {thread: percent(tasks), processes: parts.join(', ')};
}

async function idleCpu(browser, siteUrl) {
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  const empty = await measureIdle(browser, blank);
  await blank.close();
  const page = await openKurvo(browser, siteUrl, 'vga');
  await press(page, ['Enter']);
  // The program can only run after a wait of its ends, and then it asks
  // the page for input: count those calls.
  await page.evaluate(() => {
    const kurvo = window.kurvoPage;
    kurvo.benchCalls = 0;
    for (const name of ['waitForInput', 'peekInput', 'takeInput', 'show']) {
      const original = kurvo[name];
      kurvo[name] = (...args) => {
        kurvo.benchCalls++;
        return original(...args);
      };
    }
  });
  const waiting = await measureIdle(browser, page);
  const calls = await page.evaluate(() => window.kurvoPage.benchCalls);
  await page.close();
  console.log(`  processes over ${idleSeconds} s, empty page: ${empty.processes}`);
  console.log(`  processes over ${idleSeconds} s, kurvo waiting: ${waiting.processes}`);
  report(`CPU while kurvo waits for a key, over ${idleSeconds} s`,
         `the program ran ${calls} times; the page's thread ${waiting.thread}, an empty ` +
         `page's ${empty.thread}`, '0 %');
}

function nativeRun(keys) {
  const start = process.hrtime.bigint();
  const result = spawnSync(options.kurvo, ['--machine', 'vga', '--keys', keys]);
  const end = process.hrtime.bigint();
  if (result.status !== 0) throw new Error(`${options.kurvo} failed: ${result.stderr}`);
  return Number(end - start) / 1e6;
}

async function plotTimes(browser, siteUrl) {
  const setUp = `Enter Alt-F "${kFormula}" Enter`;
  const many = `${setUp}${' Alt-P'.repeat(plots)}`;
  const nativeNone = [];
  const nativeMany = [];
  for (let round = 0; round < rounds; round++) {
    nativeNone.push(nativeRun(setUp));
    nativeMany.push(nativeRun(many));
  }
  const nativePerPlot = (median(nativeMany) - median(nativeNone)) / plots;

  const page = await openKurvo(browser, siteUrl, 'vga');
  await press(page, ['Enter', 'Alt+KeyF', {text: kFormula}, 'Enter']);
  const webPerPlot = [];
  for (let round = 0; round < rounds; round++) {
    const before = await page.evaluate(() => window.kurvoPage.idleCount);
    const start = await page.evaluate((count, word) => {
      window.kurvoPage.giveKeys(new Array(count).fill(word));
      return performance.now();
    }, plots, kAltP);
    await waitIdle(page, before);
    const end = await page.evaluate(() => window.kurvoPage.lastFrameTime);
    webPerPlot.push((end - start) / plots);
  }
  await page.close();
  report(`a plot of (x/2)+Sin(x), ${plots} in a row`,
         `${median(webPerPlot).toFixed(2)} ms a plot, ` +
         `${(median(webPerPlot) / nativePerPlot).toFixed(1)} times native ` +
         `(${nativePerPlot.toFixed(2)} ms)`, 'within 3 times');
}

// The figures as a table in the docs, between the two marker lines.
function writeDocs(file) {
  const begin = '<!-- web_bench figures -->';
  const end = '<!-- end of the web_bench figures -->';
  const text = fs.readFileSync(file, 'utf8');
  const from = text.indexOf(begin);
  const to = text.indexOf(end);
  if (from < 0 || to < from) throw new Error(`${file} has no "${begin}" ... "${end}" lines`);
  const cpu = os.cpus()[0];
  const table = [
    begin,
    `Measured by \`node bench/web_bench.mjs --docs ${file}\` on ` +
        `${new Date().toISOString().slice(0, 10)}: chromium headless, ${os.cpus().length} ` +
        `cores of ${cpu ? cpu.model.replace(/\s+/g, ' ').trim() : 'an unknown processor'}, ` +
        `${rounds} rounds each.`,
    '',
    '| what | figure | goal |',
    '|---|---|---|',
    ...figures.map((row) => `| ${row.map((cell) => cell.replace(/\|/g, '\\|')).join(' | ')} |`),
    '',
  ].join('\n');
  fs.writeFileSync(file, text.slice(0, from) + table + text.slice(to));
  console.log(`The figures are in ${file}.`);
}

sizes();
const site = await serveFolder(options.site);
const chromium = await startChromium();
try {
  await loadTimes(chromium.browser);
  await latencies(chromium.browser, site.url);
  await idleCpu(chromium.browser, site.url);
  await plotTimes(chromium.browser, site.url);
} finally {
  await chromium.close();
  site.close();
}
if (options.docs) writeDocs(options.docs);
