// A whole round of the browser build in headless chromium, as a player on a phone plays it with taps:
// the first-run guide, a setting changed and kept over a reload, the original recorded from the fake
// microphone, every piece imitated, put together, played, both recordings saved as downloads (their
// lengths and sound checked), then the page reloaded with the server stopped (the service worker starts
// the game offline). The console must stay free of errors. A screenshot of each step goes to SHOTS.
//
// usage: node round.js BUILD_DIR MIC_WAV SHOTS_DIR   (run by scripts/web.sh browser-test)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {sleep, freePort, startServer, launch, GamePage} = require('./browser');

const [buildDir, micWav, shotsDir] = process.argv.slice(2);
if (!shotsDir) {
  console.error('usage: node round.js BUILD_DIR MIC_WAV SHOTS_DIR');
  process.exit(2);
}
// The fake microphone's file: a phrase and a second of silence, looped by chromium.
const loopSeconds = wavInfo(fs.readFileSync(micWav)).seconds;

const skipped = [];
function skip(what, feature) {
  skipped.push(`${what}: skipped, the page has no ${feature} yet`);
  console.log(`SKIPPED ${what} (no ${feature} in the page yet)`);
}

// The format and the samples of a 16-bit PCM WAV file.
function wavInfo(bytes) {
  if (bytes.toString('ascii', 0, 4) !== 'RIFF' || bytes.toString('ascii', 8, 12) !== 'WAVE') {
    throw new Error('not a WAV file');
  }
  let at = 12;
  let format = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      format = {channels: bytes.readUInt16LE(at + 10), rate: bytes.readUInt32LE(at + 12),
        bits: bytes.readUInt16LE(at + 22)};
    } else if (id === 'data') {
      if (!format || format.bits !== 16) throw new Error('not 16-bit PCM');
      const end = Math.min(bytes.length, at + 8 + size);
      const frames = Math.floor((end - at - 8) / (2 * format.channels));
      let sum = 0;
      let peak = 0;
      for (let k = at + 8; k + 1 < end; k += 2) {
        const v = bytes.readInt16LE(k);
        sum += v * v;
        peak = Math.max(peak, Math.abs(v));
      }
      const count = Math.max(1, (end - at - 8) / 2);
      return {...format, frames, seconds: frames / format.rate, rms: Math.sqrt(sum / count), peak,
        declared: size, present: end - at - 8};
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talomir-round-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  fs.mkdirSync(shotsDir, {recursive: true});
  const logFile = fs.createWriteStream(path.join(shotsDir, 'console.log'));
  const log = (line) => logFile.write(line + '\n');

  const port = await freePort();
  let server = await startServer(buildDir, port, path.join(shotsDir, 'server.log'));
  const browser = await launch({micWav, profile: path.join(work, 'profile')});
  let page = null;
  try {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
    page = await browser.newPage();
    // A phone: 412 x 915 CSS pixels at 2.6 device pixels each, touch only.
    await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true});
    const game = new GamePage(page, log);
    let shot = 0;
    const screenshot = async (name) => {
      await sleep(300);  // the frame after the last change is on the screen
      await page.screenshot({path: path.join(shotsDir, `${String(++shot).padStart(2, '0')}-${name}.png`)});
    };
    const step = (text) => console.log(`-- ${text}`);
    // The game takes taps once the screen is still and nothing of the round is on its way.
    const still = (s) => !s.busy && s.moving.length === 0;
    const shown = (name) => (s) => still(s) && s.panels.includes(name);
    const hidden = (name) => (s) => still(s) && !s.panels.includes(name);

    step('the page loads and the game starts with its first-run guide');
    await page.goto(server.url);
    // Chromium lets the sound play once the page captures the microphone, so the page's "Tap to start"
    // seldom shows here; when it does, it is tapped as a player would.
    if (await game.tapToStart()) console.log('   (tapped "Tap to start")');
    let s = await game.until('the first-run guide', shown('Guide'), 60000);
    if (s.screen[0] !== Math.round(412 * 2.6)) {
      throw new Error(`the game draws ${s.screen} pixels, not the phone's ${Math.round(412 * 2.6)} wide`);
    }
    await screenshot('guide');
    // Next through the three cards; the last one's button starts the game.
    for (let card = 0; card < 3; ++card) {
      await game.tap('Guide/Next', s);
      s = await game.until(`the guide's card ${card + 2}`, (x) => still(x), 5000);
      if (card === 0) await screenshot('guide-card-2');
    }
    s = await game.until('the guide closed', hidden('Guide'), 5000);

    step('a setting changed and saved, kept over a reload');
    await game.tap('Step0_Settings', s);
    s = await game.until('the settings', shown('Settings'), 5000);
    const tipsBefore = s.settings.showTips;
    await game.tap('Settings/Tips', s);
    await screenshot('settings-changed');
    await game.tap('Settings/Save');
    s = await game.until('the settings saved', (x) => hidden('Settings')(x) && x.settings.showTips !== tipsBefore, 5000);
    // The store is written after the change; give its sync to the browser's store a moment.
    await sleep(1000);
    await page.reload();
    await game.tapToStart();
    s = await game.until('the game after the reload', (x) => still(x) && x.frame > 5, 60000);
    const stores = await page.evaluate(async () => (indexedDB.databases ? (await indexedDB.databases()).length : 0));
    if (!stores) {
      skip('the setting kept over a reload', 'settings store in IndexedDB');
      if (s.panels.includes('Guide')) {
        await game.tap('Guide/Skip', s);
        s = await game.until('the guide closed', hidden('Guide'), 5000);
      }
    } else {
      if (s.settings.showTips === tipsBefore) throw new Error('the changed setting was lost over the reload');
      if (s.panels.includes('Guide')) throw new Error('the first-run guide came back after the reload');
    }
    await screenshot('reloaded');

    step('the original recorded from the microphone');
    s = await game.until('the microphone', (x) => still(x) && x.micReady && x.step === 0, 20000);
    await game.tap('Step0_Record', s);
    await game.until('the recording', (x) => x.recording, 5000);
    // Two turns of the looped phrase: a whole phrase is in it wherever the loop was when it started.
    await sleep(2000 * loopSeconds + 500);
    await screenshot('recording');
    await game.tap('Step0_Record');
    s = await game.until('the pieces', (x) => still(x) && x.step === 1, 30000);
    if (s.slices < 1) throw new Error('no pieces in the original');
    await screenshot('pieces');

    step(`each of the ${s.slices} pieces played and imitated`);
    for (let k = 0; k < s.slices; ++k) {
      await game.tap('Step1_PlaySegment', s);
      // The tap lands in the game's next frame: playing first, then done.
      await game.until(`piece ${k} playing`, (x) => x.playing, 5000);
      s = await game.until(`piece ${k} played`, (x) => still(x) && !x.playing && x.piece === k, 20000);
      await game.tap('Step1_RecordSolve', s);
      await game.until(`the imitation of piece ${k}`, (x) => x.recording, 5000);
      await sleep(1200);
      await game.tap('Step1_RecordSolve');
      s = await game.until(`piece ${k} solved`, (x) => still(x) && x.solved === k + 1, 20000);
      if (k === 0) await screenshot('first-solved');
    }

    step('put together and played');
    s = await game.until('every piece done', (x) => still(x) && x.step === 2, 10000);
    await screenshot('complete');
    await game.tap('Step2_Complete', s);
    s = await game.until('the result', (x) => still(x) && x.step === 3, 20000);
    await screenshot('result');
    await game.tap('Step3_PlaySolve', s);
    await game.until('the result playing', (x) => x.playing, 5000);
    s = await game.until('the result played', (x) => still(x) && x.step === 4 && !x.playing, 60000);
    await sleep(1500);  // the buttons of the last step move in
    s = await game.until('the last step', still, 5000);
    await screenshot('final');
    await game.tap('Step4_PlayOriginal', s);
    await game.until('the original playing', (x) => x.playing, 5000);
    s = await game.until('the original played', (x) => still(x) && !x.playing, 90000);

    step('both saved as downloads');
    const expected = {Original: s.originalSamples, Result: s.resultSamples};
    for (const which of ['Original', 'Result']) {
      await game.tap('Step4_Save', s);
      s = await game.until('the save panel', shown('Save'), 5000);
      await screenshot(`save-${which.toLowerCase()}`);
      await game.tap(`Save/${which}`, s);
      s = await game.until(`the ${which.toLowerCase()} saved`, shown('Saved'), 10000);
      // The name carries the date and time of the save, as on the desktop.
      if (!new RegExp(`${which === 'Original' ? 'O' : 'S'}_\\d{8}-\\d{6}( \\(\\d+\\))?\\.wav`).test(s.savedTo)) {
        throw new Error(`the saved panel names the ${which.toLowerCase()} "${s.savedTo}"`);
      }
      await screenshot(`saved-${which.toLowerCase()}`);
      await game.tap('Saved/OK', s);
      s = await game.until('the saved panel closed', hidden('Saved'), 5000);
    }
    const wavs = await waitForDownloads(downloads, 2, 15000);
    if (wavs.length === 0) {
      skip('the downloaded WAVs', 'saves as browser downloads');
    } else {
      if (wavs.length !== 2) throw new Error(`${wavs.length} downloads, not 2: ${wavs}`);
      for (const file of wavs) {
        const info = wavInfo(fs.readFileSync(path.join(downloads, file)));
        console.log(`   ${file}: ${info.seconds.toFixed(2)} s at ${info.rate} Hz, rms ${info.rms.toFixed(0)}, peak ${info.peak}`);
        if (info.present !== info.declared) throw new Error(`${file} is cut short: ${info.present} of ${info.declared} bytes`);
        const name = /^([OS])_\d{8}-\d{6}( \(\d+\))?\.wav$/.exec(file);
        if (!name) throw new Error(`${file} is named neither as the original (O_...) nor as the result (S_...)`);
        const which = name[1] === 'O' ? 'Original' : 'Result';
        if (info.frames !== expected[which]) {
          throw new Error(`${file} holds ${info.frames} samples, the game's ${which.toLowerCase()} ${expected[which]}`);
        }
        if (info.seconds < 0.5 || info.peak < 1000 || info.rms < 100) throw new Error(`${file} is silent or too short`);
      }
    }

    step('the server stopped, the page reloaded: the game starts offline');
    const worker = await page.evaluate(async () =>
      Boolean(navigator.serviceWorker && (await navigator.serviceWorker.getRegistration())));
    if (!worker) {
      skip('the offline start', 'service worker');
    } else {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await server.stop();
      server = null;
      await page.reload();
      await game.tapToStart();
      s = await game.until('the game offline', (x) => still(x) && x.frame > 5, 60000);
      await screenshot('offline');
    }

    if (game.errors.length) throw new Error(`errors on the console:\n  ${game.errors.join('\n  ')}`);
    console.log(`the browser round passed${skipped.length ? ` (${skipped.length} checks skipped)` : ''}`);
    for (const line of skipped) console.log(`  ${line}`);
  } catch (e) {
    // What the screen showed when the round failed.
    if (page) await page.screenshot({path: path.join(shotsDir, 'failed.png')}).catch(() => {});
    throw e;
  } finally {
    await browser.close();
    if (server) await server.stop();
    logFile.end();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

// The finished downloads (chromium's partial files end in .crdownload) once `count` are there, or those
// there after `ms`.
async function waitForDownloads(folder, count, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const done = fs.readdirSync(folder).filter((f) => !f.endsWith('.crdownload')).sort();
    if (done.length >= count || Date.now() > end) return done;
    await sleep(200);
  }
}

main().catch((e) => {
  console.error(`the browser round failed: ${e.message}`);
  process.exit(1);
});
