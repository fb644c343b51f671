// loop.test.mjs -- the page's game loop on animation frames: 60 game frames a second whatever the
// display's rate, each shown in the animation frame nearest its time, none while the tab is hidden,
// and no burst after that or a stall
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import {
    animationFramesAt, pageSession, recordFrames, sleep, startRecording, stopRecording, walkingAt, walkingSpeed,
    withGame,
} from './page_driver.mjs';

const session = pageSession();

// A game on animation frames `hz` a second (null: the browser's own).
const at = (hz, answers = ['320', '240', '0']) => ({ answers, before: hz ? [animationFramesAt(hz)] : [] });

const frameMs = 1000 / 60;

// Every present went to an animation frame, and no animation frame got two.
function assertOnePerAnimationFrame({ presentFrames }) {
    assert.ok(presentFrames.length > 0, 'no frame was presented');
    assert.deepEqual(presentFrames.filter((t) => t === null), [], 'presented outside an animation frame');
    const twice = presentFrames.filter((t, n) => n > 0 && t === presentFrames[n - 1]);
    assert.deepEqual(twice, [], 'two game frames in one animation frame');
}

describe('animation frames', () => {
    // null: the browser's own animation frames (about 60 a second headless). At 59.5, 75 and 90 Hz the
    // display's frames fall a little before the game's schedule now and then: the frame counts match
    // whether a frame due just after an animation frame is run in it or one display frame later,
    // and only when each wait ended tells.
    for (const hz of [null, 59.5, 60, 75, 90, 144]) {
        it(`runs one game frame in an animation frame, 60 a second, each in the one nearest its time, at ${
               hz ?? 'the browser\'s'} Hz`, async () => {
            await withGame(session, at(hz), async (page) => {
                const stats = await recordFrames(page, 2000);
                assertOnePerAnimationFrame(stats);
                const { presentMs, animationFrames, waits } = stats;
                // At 60 Hz and above, while the display keeps its rate: a busy machine holds a timer's
                // frames back for a while (WebKit's more than most), and a browser's own may come
                // slower, and then the page rightly runs more.
                const atRate = (woke) => {
                    const last = animationFrames.filter((t) => t <= woke).slice(-8);
                    const gaps = last.slice(1).map((t, n) => t - last[n]).sort((a, b) => a - b);
                    return hz && gaps.length === 7 && gaps[3] <= 1100 / hz;
                };
                assert.deepEqual(waits.filter(([, woke, frames]) => frames !== 1 && atRate(woke)), [],
                                 'an animation frame ran more than one game frame');
                const span = presentMs.at(-1) - presentMs[0];
                // Never faster than the schedule, however often the display refreshes ...
                assert.ok(presentMs.length <= span / frameMs + 2,
                          `${presentMs.length} game frames in ${span.toFixed(0)} ms`);
                // ... and not held back to every other animation frame when it refreshes at 60 Hz.
                const possible = Math.min(animationFrames.length, span / frameMs);
                assert.ok(presentMs.length >= 0.75 * possible,
                          `${presentMs.length} game frames for ${animationFrames.length} animation frames`);
                // Each wait started in the animation frame the game frame before woke in. One that
                // came between, no more than half a display frame short of the time due, should
                // have ended it. The margin is for the page's measured rate and for browsers that
                // give times in whole milliseconds. (A browser's own rate is the page's to learn.)
                if (!hz) return;
                const half = 500 / hz;
                const later = [];
                for (let n = 1; n < waits.length; ++n) {
                    const [due, woke] = waits[n];
                    const skipped = animationFrames.filter((t) => t > waits[n - 1][1] && t < woke);
                    if (skipped.some((t) => t >= due - half + 2.5)) later.push(woke - due);
                }
                assert.deepEqual(later.map((ms) => ms.toFixed(1)), [],
                                 `of ${waits.length}, these woke a display frame late (ms after their time)`);
            });
        });
    }

    for (const hz of [60, 30]) {
        it(`runs no frame while the tab is hidden, and no burst of frames on its return, at ${hz} Hz`,
           async () => {
               await withGame(session, at(hz), async (page) => {
                   await startRecording(page);
                   await sleep(500);
                   const hiddenAt = await page.evaluate(() => (emulatedFrames.hide(), performance.now()));
                   await sleep(500);
                   const shownAt = await page.evaluate(() => (emulatedFrames.show(), performance.now()));
                   await sleep(500);
                   const stats = await stopRecording(page);
                   assertOnePerAnimationFrame(stats);
                   const { presentMs, waits } = stats;
                   assert.deepEqual(presentMs.filter((t) => t > hiddenAt && t < shownAt), [], 'frames while hidden');
                   const back = presentMs.filter((t) => t > shownAt);
                   assert.ok(back.length > 0, 'the game did not play on');
                   const first = back.filter((t) => t < shownAt + 100);
                   assert.ok(first.length <= 100 / frameMs + 2, `${first.length} game frames in the first 100 ms back`);
                   // The animation frame back runs the game frames of a display frame, as any other.
                   const share = Math.ceil(60 / hz);
                   const runs = waits.filter(([, woke]) => woke > shownAt).map(([, , frames]) => frames);
                   assert.ok(runs[0] <= share, `the first animation frame back ran ${runs[0]} game frames`);
               });
           });
    }
});

const pxPerFrame = 8;

describe('walking speed', () => {
    const wanted = 60 * pxPerFrame;
    // 30: also what a browser throttling animation frames to 30 a second to save power gives.
    for (const hz of [30, 50, 60, 75, 144]) {
        it(`a fighter walks ${wanted} px a second of wall time at ${hz} Hz`, async () => {
            // A walk the machine held back too long is taken again, twice at most: held back, the
            // game forgives time, as the desktop does, and walks less far.
            const walks = [];
            for (let attempt = 0; attempt < 3; ++attempt) {
                const { seen, stats } = await walkingAt(session, hz, () => sleep(1000));
                // However many game frames an animation frame runs, it shows one.
                assertOnePerAnimationFrame(stats);
                // From its first step to its last.
                const first = seen.findIndex((s) => s.x !== seen[0].x);
                const last = seen.findLastIndex((s, n) => n > 0 && s.x !== seen[n - 1].x);
                const walk = seen.slice(first - 1, last + 1);
                assert.ok(walk.length > 20 && walk.at(-1).time - walk[0].time > 700,
                          `walked only ${walk.length} frames shown`);
                const { speed, lost } = walkingSpeed(walk, stats.animationFrames, 1000 / hz);
                const steps = walk.slice(1).map((w, n) => `${(w.time - walk[n].time).toFixed(0)} ms ${walk[n].x - w.x} px`);
                walks.push(`${speed.toFixed(1)} px a second, ${(100 * lost).toFixed(0)}% held back: ${steps.join(', ')}`);
                if (Math.abs(speed / wanted - 1) <= 0.02 && lost < 0.25) return;
            }
            assert.fail(`not ${wanted} px a second within 2%, in any of ${walks.length} walks:\n${walks.join('\n')}`);
        });
    }

    for (const hz of [30, 60]) {
        it(`a fighter does not leap after a stall of the page at ${hz} Hz`, async () => {
            const { seen } = await walkingAt(session, hz, async (page) => {
                await sleep(300);
                // The page's main thread busy: no animation frame, no timer.
                await page.evaluate(() => {
                    const end = performance.now() + 300;
                    while (performance.now() < end);
                });
                await sleep(300);
            });
            const stall = seen.findIndex((s, n) => n > 0 && s.time - seen[n - 1].time > 250);
            assert.ok(stall > 0, 'no stall seen');
            const steps = seen.slice(1).map((s, n) => seen[n].x - s.x);
            const leap = steps[stall - 1];
            const usual = Math.max(...steps.filter((_, n) => n !== stall - 1));
            assert.ok(usual >= pxPerFrame, 'the fighter did not walk');
            assert.ok(leap <= usual, `a step of ${leap} px after the stall, ${usual} at most otherwise`);
        });
    }
});
