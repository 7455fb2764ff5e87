// What the browser round (round.js) and the browser figures (figures.js) share: the page's server, a
// headless chromium with WebGL2 through SwiftShader and a fake microphone, and the game's probe
// (src/app/GameProbe.h), through which a test reads the game's state and finds where its buttons are.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '..', '..');

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A port nobody listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// scripts/web/serve.py over the build folder; resolves once it answers.
// Its request lines go to `logPath`.
async function startServer(folder, port, logPath) {
  const requests = fs.openSync(logPath, 'a');
  const child = spawn('python3', [path.join(root, 'scripts/web/serve.py'), folder, String(port)],
      {stdio: ['ignore', 'pipe', requests]});
  fs.closeSync(requests);
  await new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the server ended at once (${code})`)));
    child.stdout.once('data', resolve);
  });
  child.removeAllListeners('exit');
  // However this process ends, the server ends with it.
  const end = () => { if (child.exitCode === null) child.kill('SIGTERM'); };
  process.once('exit', end);
  return {
    url: `http://127.0.0.1:${port}/index.html`,
    stop() {
      return new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      });
    },
  };
}

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('chromium is missing (scripts/setup.sh installs it)');
}

// Headless chromium: WebGL2 on SwiftShader, the microphone allowed and fed from `micWav` (looped), sound
// kept off until a gesture.
async function launch({micWav, profile}) {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${micWav}`,
      // As on a phone: no sound until a gesture on the page.
      '--autoplay-policy=user-gesture-required',
      '--no-first-run', '--no-default-browser-check', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding',
    ],
  });
}

// The game's page and its probe. Console lines of the game go to `log`; errors are kept in `errors`.
class GamePage {
  constructor(page, log) {
    this.page = page;
    this.errors = [];
    page.on('console', (m) => {
      log(`[console.${m.type()}] ${m.text()}`);
      if (m.type() === 'error') this.errors.push(m.text());
    });
    page.on('pageerror', (e) => {
      log(`[pageerror] ${e.message}`);
      this.errors.push(e.message);
    });
  }

  // The game's state (GameProbe::StateJson), or null before the game runs.
  async state() {
    const text = await this.page.evaluate(() => {
      if (typeof Module === 'undefined' || !Module._talomir_probe_state) return null;
      let got = null;
      Module.onProbe = (kind, t) => { if (kind === 'state') got = t; };
      Module._talomir_probe_state();
      return got;
    });
    return text ? JSON.parse(text) : null;
  }

  // Waits until `done(state)` holds; throws with `what` and the last state after `ms`.
  async until(what, done, ms = 30000) {
    const end = Date.now() + ms;
    let last = null;
    for (;;) {
      try {
        last = await this.state();
      } catch (e) {
        // A navigation in progress: the page's context is gone for a moment.
        last = null;
      }
      if (last && done(last)) return last;
      if (Date.now() > end) {
        const brief = last && {...last, buttons: last.buttons.map((b) => b.path)};
        throw new Error(`timed out waiting for ${what}; the game's state: ${JSON.stringify(brief)}`);
      }
      await sleep(100);
    }
  }

  // Taps the centre of the button at `path` ("Parent/Name", or a name alone) where the game draws it.
  async tap(pathOrName, state) {
    state = state || (await this.state());
    const b = state.buttons.find((x) => x.path === pathOrName) ||
        state.buttons.find((x) => x.name === pathOrName);
    if (!b) throw new Error(`no button ${pathOrName} on the screen (${state.buttons.map((x) => x.path)})`);
    const box = await this.page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height};
    });
    const [x0, y0, x1, y1] = b.rect;
    await this.page.touchscreen.tap(box.x + box.w * (x0 + x1) / 2, box.y + box.h * (y0 + y1) / 2);
  }

  // The page's "Tap to start" (shown while the browser keeps the sound off), tapped when it shows within
  // `ms` of the game running; true when it was.
  async tapToStart(ms = 2000) {
    await this.page.waitForSelector('html[data-talomir="running"]', {timeout: 60000});
    const end = Date.now() + ms;
    do {
      const box = await this.page.$eval('#tap-to-start', (b) => {
        if (b.hidden) return null;
        const r = b.getBoundingClientRect();
        return {x: r.left + r.width / 2, y: r.top + r.height / 2};
      }).catch(() => null);
      if (box) {
        await this.page.touchscreen.tap(box.x, box.y);
        await this.page.waitForSelector('#tap-to-start[hidden]', {timeout: 5000});
        return true;
      }
      await sleep(100);
    } while (Date.now() < end);
    return false;
  }

  // Frame intervals: start keeping them; `stop` hands back {rec: [ms...], play: [...], other: [...]}.
  async keepFrames() {
    await this.page.evaluate(() => Module._talomir_probe_frames(1));
  }
  async frames() {
    const text = await this.page.evaluate(() => {
      let got = '';
      Module.onProbe = (kind, t) => { if (kind === 'frames') got = t; };
      Module._talomir_probe_frames(0);
      return got;
    });
    const out = {rec: [], play: [], other: []};
    for (const line of text.split('\n')) {
      const [phase, ms] = line.split(' ');
      if (phase) out[phase].push(Number(ms));
    }
    return out;
  }
}

// The p-th percentile (0..100) of a list of numbers, nearest rank.
function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p / 100 * sorted.length) - 1))];
}

module.exports = {sleep, freePort, startServer, launch, GamePage, percentile, root};
