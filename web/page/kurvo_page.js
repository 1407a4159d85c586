// The page around kurvo's WebAssembly build: it starts each run with the
// command line its link or its controls make, hands the person's keys to
// the program (from the keyboard, the on-screen key strip, the text field
// over the screen, a paste), draws its picture on the canvas, tells the
// screen in words for screen readers and offers its files as downloads.
// The program's side is web/page_bridge.cpp; it sleeps in waitForInput
// while it waits for a key, so an idle page runs no code at all.
'use strict';

(() => {
  const kScreenshotInput = 0x10001;
  const kStopInput = 0x10002;
  // BrowserKey::Action
  const kActionNone = 0;
  const kActionKeys = 1;
  const kActionFullscreen = 2;
  const kActionScreenshot = 3;
  // host/keys/browser_keys.h
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8, kMeta = 16;
  // The scan codes of kurvo's Alt commands: F, P, S, C, L, M, O, H, Q.
  const kAltCommands = new Set([0x21, 0x19, 0x1F, 0x2E, 0x26, 0x32, 0x18, 0x23, 0x10]);
  const kCtrlBreak = 0x0000, kCtrlC = 0x2E03, kCtrlS = 0x1F13;
  const kAltP = 25;
  const kDefaultMachine = 'vga';
  // The 640 dots across of the graphics modes: the picture is a whole
  // number of device pixels per dot wherever that fills most of its box.
  const kGraphDots = 640;
  const kWholeDotsAtLeast = 0.85;
  const kTryHelp = "Try 'kurvo --help' for more information.";

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const screenBox = $('screen');
  const field = $('keyboard');
  const header = document.querySelector('header');
  const strip = $('strip');
  const stripToggle = $('strip-toggle');
  const machineSelect = $('machine');
  const statusLine = $('status');
  const messageLine = $('message');
  const endedBox = $('ended');
  const restartButton = $('restart');
  const fileList = $('files');
  const said = {top: $('said-top'), bottom: $('said-bottom'), graph: $('said-graph')};

  // What the page holds for the program and knows of it. Tests and the
  // benchmark read it (window.kurvoPage); nothing of it leaves the page.
  const page = {
    state: 'loading',  // 'running', 'ended', 'failed' (kurvo could not be loaded)
    machine: kDefaultMachine,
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
    runArguments: [],  // the command line of the run, for the program
    messagesOfRun: 0,  // where the run's messages start
    shownThisRun: false,
    // The screen in words (kurvo_web_describe) and what it means for the
    // page: 'editing' (the function line), 'any-key' (a key goes on), or
    // 'commands'.
    screen: null,
    moment: 'commands',
    describedAt: -1,  // the idleCount of the last description
    drawn: [],        // the formulas plotted on the graph shown: {formula, scale}
    lastFormula: '',  // the last formula the function line held
    restart: null,    // the run "Start again" makes
  };
  window.kurvoPage = page;

  let wakeProgram = null;  // resolves the program's current wait
  let runRequest = null;   // resolves the program's wait for a run
  let pendingRun = null;   // a run to start once the current one has stopped
  let module = null;
  let scratch = 0;         // memory for the calls' arguments
  let screenStale = true;  // keys went in since the last description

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
        scheduleDescription();
      }
    });
  };

  page.peekInput = () => (page.inputs.length > 0 ? page.inputs[0] : -1);
  page.takeInput = () => (page.inputs.length > 0 ? page.inputs.shift() : -1);

  function give(...inputs) {
    if (page.state !== 'running' || inputs.length === 0) return;
    page.inputs.push(...inputs);
    screenStale = true;
    wake();
  }
  // BIOS key words as a key script would hand them, for the benchmark.
  page.giveKeys = (words) => give(...words);

  // The picture, one canvas pixel per dot; CSS scales it to the screen.
  page.show = (rgba, width, height) => {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    page.frames++;
    page.shownThisRun = true;
    page.lastFrameTime = performance.now();
    if (page.firstFrameTime === null) page.firstFrameTime = page.lastFrameTime;
  };

  // The 4:3 face of the monitor, as large as the window allows and the same
  // for every mode: 640x200 and 640x350 are stretched as the monitor
  // stretched them. Across, the 640 dots of the graph are a whole number of
  // device pixels wide where that still fills 85% of the box; elsewhere
  // nearest-pixel scaling fills it all.
  function layout() {
    if (!document.fullscreenElement) {
      const chrome = header.offsetHeight + (strip.hidden ? 0 : strip.offsetHeight);
      const fit = Math.min(screenBox.clientWidth * 3 / 4, window.innerHeight - chrome);
      screenBox.style.height = `${Math.max(120, Math.floor(fit))}px`;
    } else {
      screenBox.style.height = '';
    }
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(screenBox.clientWidth * ratio);
    const roomHeight = Math.floor(screenBox.clientHeight * ratio);
    let width = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
    const whole = width - width % kGraphDots;
    if (whole >= kWholeDotsAtLeast * width) width = whole;
    const height = Math.round(width * 3 / 4);
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
  }
  const resizes = new ResizeObserver(layout);
  for (const element of [document.body, header, strip, screenBox]) resizes.observe(element);
  window.addEventListener('resize', layout);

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

  // What the program tells its error stream (where a file went, why a run
  // could not start), and the page's own notes: the lines of one report
  // stay together, and the next report takes their place. The command
  // line's pointer to --help becomes one to the page's notes.
  let reportOpen = false;
  function message(line) {
    page.messages.push(line);
    if (!reportOpen) {
      messageLine.replaceChildren();
      reportOpen = true;
      setTimeout(() => { reportOpen = false; }, 0);
    }
    if (messageLine.childNodes.length > 0) messageLine.append('\n');
    if (line === kTryHelp) {
      const link = document.createElement('a');
      link.href = 'docs/web.md';
      link.textContent = 'docs/web.md';
      messageLine.append("The link's parameters are kurvo's options: see ", link, '.');
    } else {
      messageLine.append(line);
    }
  }

  // ---- Runs ----

  page.waitForRunRequest = () => new Promise((resolve) => {
    runRequest = resolve;
    if (pendingRun !== null) startRun(pendingRun);
  });

  function startRun(request) {
    pendingRun = null;
    page.machine = request.machine;
    page.state = 'running';
    page.exitCode = null;
    page.inputs.length = 0;
    page.shownThisRun = false;
    page.drawn = request.plots.map((formula) => ({formula, scale: request.scale}));
    page.runArguments = request.args;
    page.messagesOfRun = page.messages.length;
    screenStale = true;
    endedBox.hidden = true;
    messageLine.replaceChildren();
    for (const note of request.notes) message(note);
    say(`kurvo on ${request.machine}`);
    const resolve = runRequest;
    runRequest = null;
    resolve(request.args.length);
  }

  // A run: at once if the program waits for one, else once the current run
  // has stopped. address is the page's address for it.
  function run(request, address) {
    window.history.replaceState(null, '', address);
    if (runRequest) {
      startRun(request);
      return;
    }
    pendingRun = request;
    if (page.state === 'running') give(kStopInput);
  }

  function plainRun(machine, keys = null) {
    const args = ['--machine', machine];
    if (keys !== null) args.push('--keys', keys);
    return {args, machine, plots: [], scale: 10, notes: []};
  }
  function addressOf(params) {
    const url = new URL(window.location.href);
    url.search = params.map(([name, value]) => `${name}=${encodeParameter(value)}`).join('&');
    return url.href;
  }
  function runOn(machine, keys = null) {
    run(plainRun(machine, keys), addressOf([['machine', machine]]));
  }

  // The formula typed back in as a person would: the title's key, Alt-F,
  // the text; the program's own editor then shows it.
  function keysTypingBack(formula) {
    return `Enter Alt-F "${formula.replace(/[\\"]/g, (c) => `\\${c}`)}"`;
  }

  page.runEnded = (exitCode) => {
    page.idle = false;
    if (pendingRun !== null) return;  // stopped for another run
    const started = page.shownThisRun;
    if (started) describe();
    page.state = 'ended';
    page.exitCode = exitCode;
    const how = !started ? ': the message below says why it could not start'
      : exitCode === 255 ? ' (Ctrl-C or Ctrl-Break)' : '';
    const text = `kurvo has ended with exit code ${exitCode}${how}.`;
    say(text);
    // A start that failed for its machine starts again on the usual one.
    const badMachine = !started && page.messages.slice(page.messagesOfRun)
      .some((line) => line.startsWith('kurvo: --machine'));
    const machine = badMachine ? kDefaultMachine : page.machine;
    const formula = page.lastFormula;
    page.restart = {machine, keys: formula ? keysTypingBack(formula) : null};
    $('ended-text').textContent = text;
    restartButton.textContent = formula ? `Start again with ${formula}` : 'Start again';
    $('restart-how').textContent = `on ${machine} (or press Enter)`;
    endedBox.hidden = false;
    if (screenBox.contains(document.activeElement)) restartButton.focus({preventScroll: true});
  };

  function restart() {
    if (page.state !== 'ended' || !page.restart) return;
    const {machine, keys} = page.restart;
    machineSelect.value = machine;
    runOn(machine, keys);
    if (document.activeElement === restartButton) field.focus({preventScroll: true});
  }

  // ---- Links ----

  // A value as a link carries it: what a formula holds stays readable, and
  // "+" is encoded, for other pages read it as a blank.
  function encodeParameter(value) {
    return encodeURIComponent(value).replace(/%2F/g, '/').replace(/%5E/g, '^');
  }

  // ?machine=ega&plot=x^2&plot=Sin(x)&scale=100&keys=... as kurvo's options,
  // in their order, for the host to check and to build the keys from. A
  // "+" is itself, not a blank: machine lists (vga+hgc) and formulas hold
  // them.
  function parseLink(search) {
    const request = {args: [], machine: kDefaultMachine, plots: [], scale: 10, notes: [],
                     error: null};
    const options = {machine: '--machine', plot: '--plot', scale: '--scale', keys: '--keys'};
    for (const part of search.replace(/^\?/, '').split('&')) {
      if (part === '') continue;
      const equals = part.indexOf('=');
      let name, value;
      try {
        name = decodeURIComponent(equals < 0 ? part : part.slice(0, equals));
        value = decodeURIComponent(equals < 0 ? '' : part.slice(equals + 1));
      } catch {
        request.error = `kurvo: the link's part '${part}' is not well encoded ` +
                        '(a % stands before two hexadecimal digits)';
        continue;
      }
      if (!Object.hasOwn(options, name)) {
        request.notes.push(`kurvo: the page leaves out the link's parameter '${name}' ` +
                           '(it takes machine, plot, scale and keys)');
        continue;
      }
      request.args.push(options[name], value);
      if (name === 'machine') request.machine = value;
      if (name === 'plot') request.plots.push(value);
      if (name === 'scale') request.scale = Number(value);
    }
    return request;
  }

  // The link of what is shown: the machine, the formulas on the graph (or
  // the one the function line holds) and their Scale.
  function linkOfScreen() {
    let formulas = page.drawn;
    const text = page.screen ? page.screen.functionText.trimEnd() : '';
    if (formulas.length === 0 && text) formulas = [{formula: text, scale: page.screen.scale}];
    const params = [['machine', page.machine]];
    for (const {formula} of formulas) params.push(['plot', formula]);
    const scale = formulas.length > 0 ? formulas[formulas.length - 1].scale : 10;
    if (scale !== 10) params.push(['scale', String(scale)]);
    return addressOf(params);
  }

  function offerLink() {
    if (page.state === 'running') describe();
    const link = linkOfScreen();
    page.link = link;
    const show = (copied) => {
      const anchor = document.createElement('a');
      anchor.href = link;
      anchor.textContent = link;
      messageLine.replaceChildren(copied ? 'The link, copied: ' : 'The link: ', anchor);
    };
    show(false);
    navigator.clipboard?.writeText(link).then(() => show(true), () => {});
  }

  // ---- The screen in words ----

  function cleanRow(row) {
    // Frames and shades read as nothing.
    return row.replace(/[\u2500-\u259f]/g, ' ').replace(/\s+/g, ' ').trim();
  }

  function momentOf(screen) {
    const top = screen.rows[0] || '';
    if (screen.graphics && top.startsWith('Operator Set')) return 'editing';
    if (screen.rows.some((row) => /hit any key/i.test(row))) return 'any-key';
    return 'commands';
  }

  function graphWords(screen) {
    if (!screen.graphics) return '';
    if (screen.curveDots === 0) return `Axes at scale ${screen.scale}, nothing plotted.`;
    if (page.drawn.length === 0) return `A graph is drawn, scale ${screen.scale}.`;
    const scales = new Set(page.drawn.map((entry) => entry.scale));
    const names = page.drawn.map((entry) =>
      (scales.size > 1 ? `${entry.formula} at scale ${entry.scale}` : entry.formula));
    return `Graph of ${names.join(' and ')}` +
           (scales.size > 1 ? '.' : `, scale ${page.drawn[0].scale}.`);
  }

  function setSaid(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  // Reads the screen and the program (they do not change while the page
  // runs), and follows them: what is drawn, the formula, the moment, the
  // live region.
  function describe() {
    if (!module) return page.screen;
    const at = module._kurvo_web_describe();
    if (!at) return page.screen;
    const screen = JSON.parse(module.UTF8ToString(at));
    const before = page.screen && page.screen.graphics ? page.screen.curveDots : 0;
    page.screen = screen;
    page.describedAt = page.idleCount;
    screenStale = false;
    page.moment = momentOf(screen);
    const formula = screen.functionText.trimEnd();
    if (formula) page.lastFormula = formula;
    if (!screen.graphics || screen.curveDots === 0) {
      page.drawn = [];
    } else if (page.moment === 'commands' && screen.keyScanCode === kAltP && screen.compileOk &&
               screen.curveDots > before) {
      // Alt-P drew more: the command loop's last key, which it dispatches
      // by its scan code, and a formula that compiled.
      const last = page.drawn[page.drawn.length - 1];
      if (!last || last.formula !== formula || last.scale !== screen.scale) {
        page.drawn.push({formula, scale: screen.scale});
      }
    }
    const rows = screen.rows.map(cleanRow).filter((row) => row !== '');
    if (screen.graphics) {
      setSaid(said.top, rows.length > 0 && screen.rows[0].trim() ? cleanRow(screen.rows[0]) : '');
      const last = [...screen.rows].reverse().find((row) => row.trim() !== '') || '';
      setSaid(said.bottom, cleanRow(last) === said.top.textContent ? '' : cleanRow(last));
    } else {
      setSaid(said.top, rows.join(' '));
      setSaid(said.bottom, '');
    }
    setSaid(said.graph, graphWords(screen));
    // A tap goes on where any key does; elsewhere the field brings up the
    // system keyboard.
    field.inputMode = page.moment === 'any-key' ? 'none' : 'text';
    return screen;
  }

  let descriptionPending = false;
  function scheduleDescription() {
    if (descriptionPending) return;
    descriptionPending = true;
    // After the frame that shows the screen, so that no key waits for it.
    requestAnimationFrame(() => setTimeout(() => {
      descriptionPending = false;
      if (page.state === 'running' && page.idle) describe();
    }, 0));
  }

  function momentNow() {
    if (screenStale && page.state === 'running') describe();
    return page.moment;
  }

  // ---- Keys ----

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

  // The BIOS key words that type a text, and the characters no PC key
  // types.
  function textKeys(text) {
    const words = [];
    const leftOut = [];
    const wordsAt = scratch + 128;
    for (const character of text.replace(/\r\n/g, '\n')) {
      module.stringToUTF8(character, scratch, 64);
      const count = module._kurvo_web_text_keys(scratch, wordsAt, 32);
      words.push(...module.HEAPU16.subarray(wordsAt >> 1, (wordsAt >> 1) + count));
      if (count === 0 && !leftOut.includes(character)) leftOut.push(character);
    }
    return {words, leftOut};
  }

  function nameOf(character) {
    if (character === '\n' || character === '\r') return 'a line break';
    if (character === '\t') return 'a tab';
    const point = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
    return character.codePointAt(0) < 0x20 ? `U+${point}` : `'${character}' (U+${point})`;
  }

  function typeText(text, how) {
    const {words, leftOut} = textKeys(text);
    give(...words);
    if (leftOut.length > 0) {
      message(`kurvo: no PC key types ${leftOut.map(nameOf).join(', ')}: ` +
              `left out of what was ${how}`);
    }
  }

  function modifiersOf(event) {
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) |
        (event.altKey ? kAlt : 0) | (event.getModifierState('AltGraph') ? kAltGraph : 0) |
        (event.metaKey ? kMeta : 0);
  }

  // The keys kurvo reads at this moment, of those its key table gives
  // words: characters, Enter, Esc, Backspace, the cursor keys, the Alt
  // commands, Ctrl-C and Ctrl-Break (which end it, as on the PC) and Ctrl-S
  // while the function line is edited. The rest stay the browser's (Tab,
  // reload, the address bar, find, print, save, zoom, developer tools,
  // switching tabs), but in full screen, where the PC has the keyboard.
  function kurvoReads(event, words) {
    if (document.fullscreenElement) return true;
    if (event.key === 'Tab' || words.length === 0) return false;
    const word = words[0];
    const scan = word >> 8;
    const character = word & 0xFF;
    const altGraph = event.getModifierState('AltGraph');
    if (event.ctrlKey && !altGraph) {
      if (word === kCtrlBreak || word === kCtrlC) return true;
      if (word === kCtrlS) return momentNow() === 'editing';
      return false;
    }
    if (event.altKey && !altGraph) return character === 0 && kAltCommands.has(scan);
    // F1 to F10, alone or with Shift: kurvo has no use for them.
    if (character === 0 && ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x54 && scan <= 0x5D))) {
      return false;
    }
    return true;
  }

  // The keys a focused control keeps: Tab everywhere, Enter and Space to
  // press a button or follow a link, and choosing in the PC list. Other
  // keys go to kurvo, and the focus comes back to the screen.
  function controlKeeps(event, control) {
    if (event.key === 'Tab') return true;
    if (control.tagName === 'SELECT') {
      return event.key.length === 1 || /^(Arrow|Page|Home|End|Enter)/.test(event.key);
    }
    return event.key === 'Enter' || event.key === ' ';
  }

  function focusScreen() {
    field.focus({preventScroll: true});
  }

  window.addEventListener('keydown', (event) => {
    if (!module || event.isComposing) return;
    const control = event.target instanceof Element && event.target !== field
      ? event.target.closest('button, select, a, summary, input') : null;
    if (control && controlKeeps(event, control)) return;
    if (page.state === 'ended') {
      if ((event.code === 'Enter' || event.code === 'NumpadEnter') && !control) {
        event.preventDefault();
        restart();
      }
      return;
    }
    if (page.state !== 'running') return;
    const mapped = mapKey(event.code, event.key, modifiersOf(event));
    if (mapped.action === kActionNone) return;
    if (mapped.action === kActionKeys && !kurvoReads(event, mapped.words)) return;
    event.preventDefault();
    if (control) focusScreen();
    if (mapped.action === kActionKeys) {
      page.lastKeyTime = event.timeStamp;
      give(...mapped.words);
    } else if (mapped.action === kActionFullscreen && !event.repeat) {
      toggleFullscreen();
    } else if (mapped.action === kActionScreenshot && !event.repeat) {
      give(kScreenshotInput);
    }
  }, {capture: true});

  // The text field over the screen holds two blanks, so that a phone's
  // Backspace always has something to delete. What a phone's keyboard, an
  // input method or a drop puts in is typed; what it deletes is Backspace.
  const kFieldFill = '\u00a0\u00a0';
  function resetField() {
    field.value = kFieldFill;
    field.setSelectionRange(kFieldFill.length, kFieldFill.length);
  }
  function takeFieldText() {
    const value = field.value;
    resetField();
    if (value === kFieldFill || page.state !== 'running') return;
    if (value.length < kFieldFill.length) {
      const backspace = mapKey('Backspace', 'Backspace', 0).words;
      for (let i = value.length; i < kFieldFill.length; i++) give(...backspace);
      return;
    }
    const text = value.startsWith(kFieldFill) ? value.slice(kFieldFill.length)
      : value.endsWith(kFieldFill) ? value.slice(0, -kFieldFill.length)
        : value.replace(/\u00a0/g, '');
    typeText(text, 'typed');
  }
  field.addEventListener('input', (event) => {
    if (!event.isComposing) takeFieldText();
  });
  field.addEventListener('compositionend', takeFieldText);
  field.addEventListener('focus', resetField);
  resetField();

  // A paste (Ctrl+V, Cmd+V, the context menu) types its text while the
  // function line is edited.
  document.addEventListener('paste', (event) => {
    if (!module || page.state !== 'running') return;
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    if (momentNow() !== 'editing') {
      message('kurvo: a paste types into the function line while it is edited (Alt-F opens it)');
      return;
    }
    typeText(text, 'pasted');
  });

  // A tap or a click on the screen goes on where any key does.
  field.addEventListener('click', () => {
    if (page.state === 'running' && momentNow() === 'any-key') {
      give(...mapKey('Enter', 'Enter', 0).words);
    }
  });

  // ---- Buttons ----

  // A button pressed with a pointer gives the keyboard back to the screen
  // if it had it (so a phone's keyboard stays as it was); one pressed from
  // the keyboard keeps the focus, for the next Tab.
  let screenHadFocus = false;
  document.addEventListener('pointerdown', () => {
    screenHadFocus = document.activeElement === field;
  }, {capture: true});
  function onButton(button, action) {
    button.addEventListener('click', (event) => {
      if (event.detail > 0) {
        if (screenHadFocus) focusScreen(); else button.blur();
      }
      if (module) action();
    });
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
    layout();
  });

  onButton($('fullscreen'), toggleFullscreen);
  onButton($('screenshot'), () => give(kScreenshotInput));
  onButton($('link'), offerLink);
  onButton(restartButton, restart);
  const buttonKeys = {
    'Ctrl-Break': ['Pause', 'Cancel'], 'Ctrl-W': ['KeyW', 'w'],
    'Ctrl-T': ['KeyT', 't'], 'Ctrl-N': ['KeyN', 'n'],
  };
  for (const button of document.querySelectorAll('button[data-key]')) {
    onButton(button, () => {
      const [code, key] = buttonKeys[button.dataset.key];
      give(...mapKey(code, key, kCtrl).words);
    });
  }

  // The key strip: the keys kurvo reads, by the key table, as the
  // keyboard gives them.
  const stripKeys = {
    'Alt-F': ['KeyF', 'f', kAlt], 'Alt-P': ['KeyP', 'p', kAlt], 'Alt-S': ['KeyS', 's', kAlt],
    'Alt-C': ['KeyC', 'c', kAlt], 'Alt-L': ['KeyL', 'l', kAlt], 'Alt-M': ['KeyM', 'm', kAlt],
    'Alt-O': ['KeyO', 'o', kAlt], 'Alt-H': ['KeyH', 'h', kAlt], 'Alt-Q': ['KeyQ', 'q', kAlt],
    'F': ['KeyF', 'f', 0], 'B': ['KeyB', 'b', 0],
    'Left': ['ArrowLeft', 'ArrowLeft', 0], 'Right': ['ArrowRight', 'ArrowRight', 0],
    'Up': ['ArrowUp', 'ArrowUp', 0], 'Down': ['ArrowDown', 'ArrowDown', 0],
    'Home': ['Home', 'Home', 0], 'End': ['End', 'End', 0], 'Del': ['Delete', 'Delete', 0],
    'Backspace': ['Backspace', 'Backspace', 0], 'Esc': ['Escape', 'Escape', 0],
    'Enter': ['Enter', 'Enter', 0],
  };
  for (const digit of '01234') stripKeys[digit] = [`Digit${digit}`, digit, 0];
  for (const button of strip.querySelectorAll('button[data-strip]')) {
    onButton(button, () => {
      const name = button.dataset.strip;
      if (page.state === 'ended' && name === 'Enter') {
        restart();
        return;
      }
      const [code, key, modifiers] = stripKeys[name];
      page.lastKeyTime = performance.now();
      give(...mapKey(code, key, modifiers).words);
    });
  }

  // Shown at first on touch screens.
  function showStrip(shown) {
    strip.hidden = !shown;
    stripToggle.setAttribute('aria-pressed', String(shown));
    layout();
  }
  onButton(stripToggle, () => showStrip(strip.hidden));
  showStrip(window.matchMedia('(pointer: coarse)').matches);

  machineSelect.addEventListener('change', () => {
    if (!module) return;
    runOn(machineSelect.value);
  });

  // ---- The start ----

  const link = parseLink(window.location.search);
  if (![...machineSelect.options].some((option) => option.value === link.machine)) {
    machineSelect.add(new Option(link.machine));
  }
  machineSelect.value = link.machine;
  page.machine = link.machine;
  if (!window.matchMedia('(pointer: coarse)').matches) focusScreen();

  // After the first visit the page loads and runs with no network.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('kurvo_sw.js').catch(() => {});
  }

  function failed(what) {
    if (page.state !== 'loading') return;
    page.state = 'failed';
    say(`kurvo could not be loaded: ${what}. Reload the page to try again; if that does not ` +
        'help, the site does not serve all of its files.');
  }

  if (typeof createKurvo !== 'function') {
    failed('its program, kurvo.js, did not arrive');
    return;
  }
  createKurvo({
    kurvoPage: page,
    print: (line) => console.log(line),
    // The host's lines come in a run; emscripten's own, as it loads, are
    // for the console.
    printErr: (line) => {
      if (page.state === 'running') message(line); else console.log(line);
    },
    onAbort: (what) => {
      if (page.state === 'loading' || page.state === 'failed') {
        failed('its program, kurvo.wasm, did not arrive whole');
        return;
      }
      page.state = 'ended';
      say(`kurvo stopped: ${what}. Reload the page to start again.`);
    },
  }).then((instance) => {
    module = instance;
    scratch = module._malloc(256);
    if (link.error) {
      page.state = 'ended';
      message(link.error);
      page.runEnded(2);
      return;
    }
    run(link, window.location.href);
  }, () => {
    failed('its program, kurvo.wasm, did not arrive whole');
  });
})();
