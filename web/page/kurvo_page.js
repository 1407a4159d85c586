// The page around kurvo's WebAssembly build: it starts each run with the
// chosen machine, hands the person's keys to the program, draws its picture
// on the canvas and offers its files as downloads. The program's side is
// web/page_bridge.cpp; it sleeps in waitForInput while it waits for a key,
// so an idle page runs no code at all.
'use strict';

(() => {
  const kScreenshotInput = 0x10001;
  const kStopInput = 0x10002;
  // BrowserKey::Action
  const kActionKeys = 1;
  const kActionFullscreen = 2;
  const kActionScreenshot = 3;
  // host/keys/browser_keys.h
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8, kMeta = 16;

  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const screenBox = document.getElementById('screen');
  const machineSelect = document.getElementById('machine');
  const statusLine = document.getElementById('status');
  const messageLine = document.getElementById('message');
  const restartLine = document.getElementById('restart-line');
  const fileList = document.getElementById('files');

  // What the page holds for the program and knows of it. Tests and the
  // benchmark read it (window.kurvoPage); nothing of it leaves the page.
  const page = {
    state: 'loading',  // 'running', 'ended'
    machine: 'vga',
    exitCode: null,
    inputs: [],
    // The program waits for a key with nothing left to take: it is idle.
    idle: false,
    idleCount: 0,
    frames: 0,
    lastKeyTime: 0,  // the event time of the last key that reached the program
    lastFrameTime: 0,
    firstFrameTime: null,
    downloads: [],
    messages: [],
  };
  window.kurvoPage = page;

  let wakeProgram = null;  // resolves the program's current wait
  let runRequest = null;   // resolves the program's wait for a run
  let pendingRun = null;   // a machine to run once the current run has stopped
  let module = null;
  let scratch = 0;         // memory for kurvo_web_map_key's arguments

  // A zero-delay turn of the event loop, not clamped as setTimeout(0) is:
  // the browser delivers the input events that came meanwhile.
  const channel = new MessageChannel();
  const turnWaiters = [];
  channel.port1.onmessage = () => { turnWaiters.shift()(); };
  const nextTurn = () => new Promise((resolve) => {
    turnWaiters.push(resolve);
    channel.port2.postMessage(0);
  });

  function wake() {
    if (!wakeProgram) return;
    const resolve = wakeProgram;
    wakeProgram = null;
    resolve();
  }

  page.waitForInput = (timeout) => {
    if (page.inputs.length > 0 || timeout === 0) return nextTurn();
    return new Promise((resolve) => {
      let timer = null;
      wakeProgram = () => {
        if (timer !== null) clearTimeout(timer);
        page.idle = false;
        resolve();
      };
      if (timeout > 0) {
        timer = setTimeout(wake, timeout);
      } else {
        page.idle = true;
        page.idleCount++;
      }
    });
  };

  page.peekInput = () => (page.inputs.length > 0 ? page.inputs[0] : -1);
  page.takeInput = () => (page.inputs.length > 0 ? page.inputs.shift() : -1);

  function give(...inputs) {
    if (page.state !== 'running') return;
    page.inputs.push(...inputs);
    wake();
  }
  // BIOS key words as a key script would hand them, for the benchmark.
  page.giveKeys = (words) => give(...words);

  // The picture, one canvas pixel per dot; CSS scales it to the screen.
  page.show = (rgba, width, height) => {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    page.frames++;
    page.lastFrameTime = performance.now();
    if (page.firstFrameTime === null) page.firstFrameTime = page.lastFrameTime;
  };

  // Every mode fills the monitor's 4:3 face, whatever its dots, as in the
  // window: 640x200 and 640x350 are stretched as the monitor stretched
  // them. Across, the dots are whole device pixels wide wherever the width
  // allows it; down, the factor follows from the 4:3 shape.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(screenBox.clientWidth * ratio);
    const roomHeight = Math.floor(screenBox.clientHeight * ratio);
    let width = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
    if (width >= canvas.width) width -= width % canvas.width;
    const height = Math.round(width * 3 / 4);
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
  }
  new ResizeObserver(layout).observe(screenBox);

  page.offerDownload = (name, bytes) => {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    page.downloads.push({name, url, size: bytes.length});
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = `${name} (${bytes.length} bytes)`;
    const item = document.createElement('li');
    item.append(link);
    fileList.prepend(item);
    link.click();
  };

  function say(text) {
    statusLine.textContent = text;
  }

  // What the program tells its error stream: where a file went, or why a
  // run could not start.
  function message(line) {
    page.messages.push(line);
    messageLine.textContent = line;
  }

  page.waitForRunRequest = () => new Promise((resolve) => {
    runRequest = resolve;
    if (pendingRun !== null) startRun(pendingRun);
  });

  function startRun(machine) {
    pendingRun = null;
    page.machine = machine;
    page.state = 'running';
    page.exitCode = null;
    page.inputs.length = 0;
    restartLine.hidden = true;
    messageLine.textContent = '';
    say(`kurvo on ${machine}`);
    const resolve = runRequest;
    runRequest = null;
    resolve(machine);
  }

  // A run on this machine: at once if the program waits for one, else once
  // the current run has stopped.
  function run(machine) {
    const url = new URL(window.location.href);
    url.searchParams.set('machine', machine);
    window.history.replaceState(null, '', url);
    if (runRequest) {
      startRun(machine);
      return;
    }
    pendingRun = machine;
    if (page.state === 'running') give(kStopInput);
  }

  page.runEnded = (exitCode) => {
    page.idle = false;
    if (pendingRun !== null) return;  // stopped for another machine
    page.state = 'ended';
    page.exitCode = exitCode;
    const how = exitCode === 255 ? ' (Ctrl-Break)' : '';
    say(`kurvo has ended with exit code ${exitCode}${how}.`);
    restartLine.hidden = false;
  };

  // What a key event gives, by the program's own key table.
  function mapKey(code, key, modifiers) {
    const codeAt = scratch, keyAt = scratch + 64, wordsAt = scratch + 128, countAt = scratch + 192;
    module.stringToUTF8(code, codeAt, 64);
    module.stringToUTF8(key, keyAt, 64);
    const action = module._kurvo_web_map_key(codeAt, keyAt, modifiers, wordsAt, 32, countAt);
    const count = module.HEAP32[countAt >> 2];
    const words = Array.from(module.HEAPU16.subarray(wordsAt >> 1, (wordsAt >> 1) + count));
    return {action, words};
  }

  function modifiersOf(event) {
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) |
        (event.altKey ? kAlt : 0) | (event.getModifierState('AltGraph') ? kAltGraph : 0) |
        (event.metaKey ? kMeta : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    // In full screen the page may also have the keys the browser keeps
    // (Ctrl-W, Ctrl-T, Ctrl-N); holding Esc leaves it.
    screenBox.requestFullscreen().then(() => navigator.keyboard?.lock?.()).catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) navigator.keyboard?.unlock?.();
  });

  window.addEventListener('keydown', (event) => {
    if (!module || event.target === machineSelect) return;
    if (page.state === 'ended') {
      if (event.code === 'Enter' || event.code === 'NumpadEnter') {
        event.preventDefault();
        run(page.machine);
      }
      return;
    }
    const mapped = mapKey(event.code, event.key, modifiersOf(event));
    if (mapped.action === 0) return;
    event.preventDefault();
    if (mapped.action === kActionKeys) {
      page.lastKeyTime = event.timeStamp;
      give(...mapped.words);
    } else if (mapped.action === kActionFullscreen && !event.repeat) {
      toggleFullscreen();
    } else if (mapped.action === kActionScreenshot && !event.repeat) {
      give(kScreenshotInput);
    }
  }, {capture: true});

  // A button leaves the keyboard to the program again.
  function onButton(id, action) {
    document.getElementById(id).addEventListener('click', (event) => {
      event.currentTarget.blur();
      action();
    });
  }
  onButton('fullscreen', toggleFullscreen);
  onButton('screenshot', () => give(kScreenshotInput));
  onButton('restart', () => run(page.machine));
  const buttonKeys = {
    'Ctrl-Break': ['Pause', 'Cancel'], 'Ctrl-W': ['KeyW', 'w'],
    'Ctrl-T': ['KeyT', 't'], 'Ctrl-N': ['KeyN', 'n'],
  };
  for (const button of document.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => {
      button.blur();
      if (!module) return;
      const [code, key] = buttonKeys[button.dataset.key];
      give(...mapKey(code, key, kCtrl).words);
    });
  }
  machineSelect.addEventListener('change', () => {
    machineSelect.blur();
    run(machineSelect.value);
  });

  const wanted = new URL(window.location.href).searchParams.get('machine') || 'vga';
  if (![...machineSelect.options].some((option) => option.value === wanted)) {
    machineSelect.add(new Option(wanted));
  }
  machineSelect.value = wanted;

  createKurvo({
    kurvoPage: page,
    print: (line) => console.log(line),
    printErr: message,
    onAbort: (what) => {
      page.state = 'ended';
      say(`kurvo stopped: ${what}. Reload the page to start again.`);
    },
  }).then((instance) => {
    module = instance;
    scratch = module._malloc(256);
    run(wanted);
  }, (error) => {
    say(`kurvo could not start: ${error}`);
  });
})();
