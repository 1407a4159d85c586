// The web page's figures, in Debian's chromium headless against the page
// served on 127.0.0.1 (the page test's harness, web/test/harness.mjs):
//
//   sizes      kurvo.wasm and kurvo.js, as served and gzipped (-9)
//   load       navigation start to the title screen drawn, the cache off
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
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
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
}});
const rounds = Number(options.rounds);
const plots = Number(options.plots);
const idleSeconds = Number(options['idle-seconds']);

const kFormula = '(x/2) + Sin(x)';
const kAltP = 0x1900;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
function describe(values, unit = 'ms') {
  return `median ${median(values).toFixed(1)} ${unit}, ` +
         `${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)}`;
}

function sizes() {
  console.log('sizes (bytes: served, gzip -9)');
  let total = 0;
  for (const name of ['kurvo.wasm', 'kurvo.js']) {
    const bytes = fs.readFileSync(path.join(options.site, name));
    const gzipped = zlib.gzipSync(bytes, {level: 9}).length;
    total += gzipped;
    console.log(`  ${name.padEnd(11)} ${String(bytes.length).padStart(8)} ${String(gzipped).padStart(8)}`);
  }
  console.log(`  together gzipped: ${(total / 1024).toFixed(1)} KiB (goal: under 300 KB)`);
}

async function loadTimes(browser, siteUrl) {
  const times = [];
  for (let round = 0; round < rounds; round++) {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send('Network.setCacheDisabled', {cacheDisabled: true});
    await page.goto(`${siteUrl}?machine=vga`);
    await waitIdle(page, 0);
    times.push(await page.evaluate(() => window.kurvoPage.firstFrameTime));
    await page.close();
  }
  console.log(`load to the title screen: ${describe(times)} (goal: under 300 ms)`);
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
  console.log(`  ${name}: drawn ${describe(drawn)}; its frame ${describe(shown)}`);
}

async function latencies(browser, siteUrl) {
  const page = await openKurvo(browser, siteUrl, 'vga');
  await press(page, ['Enter', 'Alt+KeyF']);
  console.log('a key to its frame (goal: under 20 ms)');
  await keyLatency(page, 'a character typed in the editor', 'KeyX');
  await press(page, ['Enter', 'Alt+KeyC', 'Alt+KeyF', {text: kFormula}, 'Enter']);
  await keyLatency(page, 'Alt-P, plotting (x/2)+Sin(x)', 'Alt+KeyP');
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
  const percent = (seconds) => `${(100 * seconds / idleSeconds).toFixed(2)}%`;
  const parts = Object.keys(after).map((type) => `${type} ${percent(after[type] - (before[type] || 0))}`);
  return `page main thread busy ${percent(tasks)}; processes: ${parts.join(', ')}`;
}

async function idleCpu(browser, siteUrl) {
  console.log(`CPU over ${idleSeconds} s, as a share of one core (goal: 0% for kurvo)`);
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  console.log(`  an empty page:           ${await measureIdle(browser, blank)}`);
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
  const figures = await measureIdle(browser, page);
  const calls = await page.evaluate(() => window.kurvoPage.benchCalls);
  console.log(`  kurvo waiting for a key: ${figures}; the program ran ${calls} times`);
  await page.close();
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
    if (process.env.KURVO_BENCH_VERBOSE) console.log(`  round ${round}: ${((end - start) / plots).toFixed(3)} ms`);
  }
  await page.close();
  console.log(`plot of ${kFormula}, ${plots} in a row, per plot`);
  console.log(`  native (whole runs with and without them): ${nativePerPlot.toFixed(3)} ms`);
  console.log(`  page: ${describe(webPerPlot)}; ${(median(webPerPlot) / nativePerPlot).toFixed(2)} ` +
              'times native (goal: at most 3)');
}

sizes();
const site = await serveFolder(options.site);
const chromium = await startChromium();
try {
  await loadTimes(chromium.browser, site.url);
  await latencies(chromium.browser, site.url);
  await idleCpu(chromium.browser, site.url);
  await plotTimes(chromium.browser, site.url);
} finally {
  await chromium.close();
  site.close();
}
