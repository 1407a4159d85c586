import {serveFolder, startChromium, openKurvo, press, waitIdle} from './harness.mjs';
const site = await serveFolder('/tmp/build-web-prof/site');
const chrome = await startChromium();
try {
  const page = await openKurvo(chrome.browser, site.url, 'vga');
  await press(page, ['Enter', 'Alt+KeyF', {text: '(x/2) + Sin(x)'}, 'Enter']);
  const s = await page.createCDPSession();
  await s.send('Profiler.enable');
  await s.send('Profiler.setSamplingInterval', {interval: 100});
  for (let r = 0; r < 3; r++) {
    const before = await page.evaluate(() => window.kurvoPage.idleCount);
    if (r == 2) await s.send('Profiler.start');
    const start = await page.evaluate(() => { window.kurvoPage.giveKeys(new Array(1000).fill(0x1900)); return performance.now(); });
    await waitIdle(page, before);
    const end = await page.evaluate(() => window.kurvoPage.lastFrameTime);
    console.log('per plot', ((end - start) / 1000).toFixed(3));
  }
  const {profile} = await s.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(profile.nodes.map(n => [n.id, n]));
  const dt = profile.timeDeltas;
  const counts = new Map();
  profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) || 0) + (dt[i] || 0)));
  for (const [id, t] of counts) { const n = byId.get(id); const name = n.callFrame.functionName || n.callFrame.url; self.set(name, (self.get(name) || 0) + t); }
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 25).forEach(([n, t]) => console.log((t / 1000).toFixed(1).padStart(8), (100 * t / total).toFixed(1).padStart(5) + '%', n.slice(0, 120)));
} finally { await chrome.close(); site.close(); }
