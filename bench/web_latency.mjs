// web_latency.mjs -- the page's figures in Chromium, Firefox and WebKit, one after another in one
// run: key to screen beside the floor and the goals (a key event's time stamp to the first animation
// frame whose canvas shows the change; shot: J, a yellow bar by the red fighter; step: Left or
// Right), over 10 s of walking the animation frames that repeat a game frame or skip one, and how
// far the red fighter walks in a second of wall time with animation frames at 30 to 144 Hz.
//   node bench/web_latency.mjs [DIR]   (DIR: a page built with the hooks, default build-web-test/;
//   ENGINES=chromium,firefox,webkit picks the engines)
import { resolve } from 'node:path';

import {
    launch, openGame, pageDir, serve, sleep, walkingAt, walkingSpeed,
} from '../tests/web/page_driver.mjs';

const engines = (process.env.ENGINES ?? 'chromium,firefox,webkit').split(',');
const presses = Number(process.env.PRESSES ?? 40);
const walkSeconds = Number(process.env.WALK_SECONDS ?? 10);
const dir = process.argv[2] ? resolve(process.argv[2]) + '/' : pageDir;

function percentile(values, p) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}
const ms = (v) => v.toFixed(1);

// Watches the page's animation frames from a callback that runs after the game's in each (started
// from a promise job after a present, so registered after the game's next wait): what the canvas
// holds then is what that animation frame paints, whether the game presented from a timer before
// it or inside it. Records each one's time, and the first whose box around the red fighter differs
// from the box as it was when armed.
function installProbe() {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    const probe = { keyAt: null, box: null, baseline: null, shownAt: null, frames: [], recording: false };
    window.probe = probe;
    window.addEventListener('keydown', (e) => { probe.keyAt = e.timeStamp; }, true);
    const region = () => {
        const [x, y, w, h] = probe.box;
        return context.getImageData(x, y, w, h).data;
    };
    probe.arm = (box) => {
        probe.box = box;
        probe.baseline = region();
        probe.keyAt = probe.shownAt = null;
    };
    function frame(time) {
        if (probe.recording) probe.frames.push(performance.now());
        if (probe.baseline !== null && probe.keyAt !== null && probe.shownAt === null) {
            const now = region();
            for (let n = 0; n < now.length; ++n) {
                if (now[n] !== probe.baseline[n]) {
                    probe.shownAt = time;
                    break;
                }
            }
        }
        requestAnimationFrame(frame);
    }
    const show = craterPage.show;
    let started = false;
    craterPage.show = (...args) => {
        show(...args);
        if (!started) queueMicrotask(() => requestAnimationFrame(frame));
        started = true;
    };
}

// The red fighter's centre: the middle of its red pixels.
function redFighter() {
    const canvas = document.getElementById('screen');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let minX = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let n = 0; n < bytes.length; n += 4) {
        if (bytes[n] !== 255 || bytes[n + 1] !== 0 || bytes[n + 2] !== 0) continue;
        const x = (n / 4) % canvas.width, y = Math.floor(n / 4 / canvas.width);
        minX = Math.min(minX, x), maxX = Math.max(maxX, x), maxY = Math.max(maxY, y);
    }
    return { x: (minX + maxX) / 2, y: maxY - 16 };
}

// Key event to the first animation frame that shows a change around the red fighter, `presses` times.
async function keyToScreen(page, keys) {
    const delays = [];
    for (let n = 0; n < presses; ++n) {
        const key = keys[n % keys.length];
        await sleep(300 + Math.random() * 100);  // bullets gone, and a random moment in the frame
        const at = await page.evaluate(redFighter);
        await page.evaluate((box) => probe.arm(box), [at.x - 40, at.y - 48, 80, 96]);
        await page.keyDown(key);
        try {
            await page.waitFor(() => probe.shownAt !== null, { polling: 5, timeout: 2000 });
        } finally {
            await page.keyUp(key);
        }
        delays.push(await page.evaluate(() => probe.shownAt - probe.keyAt));
    }
    return delays;
}

// Over `walkSeconds` of walking left and right: every painted animation frame, and every present.
async function walk(page) {
    await page.evaluate(() => {
        Object.assign(craterPage.stats, { presentMs: [], record: true });
        Object.assign(probe, { frames: [], recording: true });
    });
    for (let s = 0; s < walkSeconds; ++s) {
        const key = s % 2 === 0 ? 'ArrowLeft' : 'ArrowRight';
        await page.keyDown(key);
        await sleep(1000);
        await page.keyUp(key);
    }
    const { frames, presents } = await page.evaluate(() => {
        craterPage.stats.record = probe.recording = false;
        return { frames: probe.frames, presents: craterPage.stats.presentMs };
    });
    // The game frames each animation frame painted: those presented since the one before.
    let repeats = 0, skips = 0, p = 0;
    while (p < presents.length && presents[p] <= frames[0]) ++p;
    for (let f = 1; f < frames.length; ++f) {
        let shown = 0;
        while (p < presents.length && presents[p] <= frames[f]) ++p, ++shown;
        if (shown === 0) ++repeats;
        else skips += shown - 1;
    }
    return { animationFrames: frames.length - 1, span: frames.at(-1) - frames[0], repeats, skips };
}

// How far the red fighter walks in about a second, in px a second of wall time, as the tests
// measure it (see walkingSpeed), and the share of the walk the machine held back.
async function walkingRate(session, hz) {
    const { seen, stats } = await walkingAt(session, hz, () => sleep(1000));
    const first = seen.findIndex((s) => s.x !== seen[0].x);
    const last = seen.findLastIndex((s, n) => n > 0 && s.x !== seen[n - 1].x);
    return walkingSpeed(seen.slice(first - 1, last + 1), stats.animationFrames, 1000 / hz);
}

const site = await serve(dir);
try {
    console.log(`page ${dir}`);
    for (const engine of engines) {
        const browser = await launch(engine);
        const session = { site, browser };
        try {
            const page = await openGame(session, { answers: ['800', '600', '0'] });
            await page.evaluate(installProbe);
            await sleep(500);
            const shot = await keyToScreen(page, ['KeyJ']);
            const step = await keyToScreen(page, ['ArrowLeft', 'ArrowRight']);
            const w = await walk(page);
            await page.close();
            const share = (100 * (w.repeats + w.skips)) / w.animationFrames;
            console.log(`${engine} shot (J) key to screen: median ${ms(percentile(shot, 50))} ms,` +
                        ` p90 ${ms(percentile(shot, 90))} ms over ${shot.length} presses; floor 8.3 ms, goal <= 20 ms`);
            console.log(`${engine} step (Left/Right) key to screen: median ${ms(percentile(step, 50))} ms,` +
                        ` p90 ${ms(percentile(step, 90))} ms over ${step.length} presses; floor 25 ms, goal <= 37 ms`);
            console.log(`${engine} walking ${walkSeconds} s: ${w.animationFrames} animation frames` +
                        ` (${ms((w.animationFrames * 1000) / w.span)} a second), ${w.repeats} repeat a game frame,` +
                        ` ${w.skips} skip one: ${share.toFixed(2)}%; floor 0%, goal <= 1% at 60 Hz`);
            const rates = [];
            for (const hz of [30, 50, 60, 75, 144]) {
                const { speed, lost } = await walkingRate(session, hz);
                rates.push(`${hz} Hz ${speed.toFixed(1)}` + (lost > 0 ? ` (${(100 * lost).toFixed(0)}% held back)` : ''));
            }
            console.log(`${engine} walk, px a second of wall time, animation frames at: ${rates.join(', ')};` +
                        ' goal 480 (60 steps of 8 px) within 2% at every rate');
        } finally {
            await browser.close();
        }
    }
} finally {
    site.server.close();
}
