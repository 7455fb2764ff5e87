// The browser build's figures in headless chromium (bench/web_figures.sh prints them beside the
// desktop's): navigation to the first drawn frame on loopback (a fresh profile each run, so nothing is
// cached), and the frame intervals at 540 x 960 under SwiftShader while the original is recorded and
// while the pieces play. Prints one JSON object on the last line.
//
// usage: node figures.js BUILD_DIR MIC_WAV [RUNS]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {sleep, freePort, startServer, launch, GamePage, percentile} = require('./browser');

const [buildDir, micWav, runsArg] = process.argv.slice(2);
if (!micWav) {
  console.error('usage: node figures.js BUILD_DIR MIC_WAV [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 5);
const still = (s) => !s.busy && s.moving.length === 0;

// Milliseconds from the navigation's start to the first frame the game drew, seen from the page's next
// animation frame.
async function firstFrame(url, work, run) {
  const browser = await launch({micWav, profile: path.join(work, `profile-${run}`)});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(() => {
      const look = () => {
        try {
          let frame = 0;
          Module.onProbe = (kind, t) => { if (kind === 'state') frame = JSON.parse(t).frame; };
          Module._talomir_probe_state();
          if (frame >= 1) {
            self.talomirFirstFrame = performance.now();
            return;
          }
        } catch (e) {
          // Not yet: the page's script or the game's runtime is still loading.
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.goto(url);
    await page.waitForFunction(() => self.talomirFirstFrame !== undefined, {timeout: 60000, polling: 50});
    return await page.evaluate(() => self.talomirFirstFrame);
  } finally {
    await browser.close();
  }
}

// The frame intervals while recording an original of 8 s, then while playing its first piece six times.
async function frameTimes(url, work) {
  const browser = await launch({micWav, profile: path.join(work, 'profile-frames')});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1});
    const game = new GamePage(page, () => {});
    await page.goto(url);
    await game.tapToStart();
    let s = await game.until('the first-run guide', (x) => still(x) && x.panels.includes('Guide'), 60000);
    await game.tap('Guide/Skip', s);
    s = await game.until('the microphone', (x) => still(x) && !x.panels.includes('Guide') && x.micReady, 20000);
    await game.keepFrames();
    // The page thread's work in each frame (the game's frame callback), over the same time.
    await page.evaluate(() => {
      self.talomirWork = [];
      let start = 0;
      Module.preMainLoop = () => { start = performance.now(); };
      Module.postMainLoop = () => { self.talomirWork.push(performance.now() - start); };
    });
    await game.tap('Step0_Record', s);
    await game.until('the recording', (x) => x.recording, 5000);
    await sleep(8000);
    await game.tap('Step0_Record');
    s = await game.until('the pieces', (x) => still(x) && x.step === 1, 30000);
    // The first piece, played again and again: about as many seconds as the recording.
    for (let turn = 0; turn < 6; ++turn) {
      await game.tap('Step1_PlaySegment', s);
      await game.until('the piece playing', (x) => x.playing, 5000);
      s = await game.until('the piece played', (x) => still(x) && !x.playing, 20000);
    }
    const frames = await game.frames();
    frames.work = await page.evaluate(() => self.talomirWork);
    if (game.errors.length) throw new Error(`errors on the console: ${game.errors.join('; ')}`);
    return frames;
  } finally {
    await browser.close();
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talomir-figures-'));
  const port = await freePort();
  const server = await startServer(buildDir, port, path.join(work, 'server.log'));
  try {
    const first = [];
    for (let run = 0; run < runs; ++run) first.push(await firstFrame(server.url, work, run));
    const frames = await frameTimes(server.url, work);
    const figure = (list) => ({n: list.length, p50: percentile(list, 50), p99: percentile(list, 99)});
    console.log(JSON.stringify({
      firstFrameMs: {median: percentile(first, 50), all: first.map((x) => Math.round(x))},
      recording: figure(frames.rec), playing: figure(frames.play), work: figure(frames.work),
    }));
  } finally {
    await server.stop();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(`the browser figures failed: ${e.message}`);
  process.exit(1);
});
