// loop.test.mjs -- the page's game loop runs on animation frames: one game frame in each it wakes
// in, 60 a second whatever the display's rate, none while the tab is hidden and no burst after
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { emulateAnimationFrames, openGame, pageSession, recordFrames, sleep } from './page_driver.mjs';

const session = pageSession();

async function withGame(hz, body) {
    const prepare = hz ? (page) => emulateAnimationFrames(page, hz) : null;
    const page = await openGame(session.browser, session.url, ['320', '240', '0'], undefined, prepare);
    try {
        await body(page);
    } finally {
        await page.close();
    }
}

const frameMs = 1000 / 60;

// Every present went to an animation frame, and no animation frame got two.
function assertOnePerAnimationFrame({ presentFrames }) {
    assert.ok(presentFrames.length > 0, 'no frame was presented');
    assert.deepEqual(presentFrames.filter((t) => t === null), [], 'presented outside an animation frame');
    const twice = presentFrames.filter((t, n) => n > 0 && t === presentFrames[n - 1]);
    assert.deepEqual(twice, [], 'two game frames in one animation frame');
}

describe('animation frames', () => {
    // null: the browser's own animation frames (headless chromium gives 60 a second).
    for (const hz of [null, 60, 120, 144]) {
        it(`runs one game frame in an animation frame, 60 a second, at ${hz ?? 'the browser\'s'} Hz`,
           async () => {
               await withGame(hz, async (page) => {
                   const stats = await recordFrames(page, 2000);
                   assertOnePerAnimationFrame(stats);
                   const { presentMs, animationFrames } = stats;
                   const span = presentMs.at(-1) - presentMs[0];
                   // Never faster than the schedule, however often the display refreshes ...
                   assert.ok(presentMs.length <= span / frameMs + 2,
                             `${presentMs.length} game frames in ${span.toFixed(0)} ms`);
                   // ... and not held back to every other animation frame when it refreshes at 60 Hz.
                   const possible = Math.min(animationFrames.length, span / frameMs);
                   assert.ok(presentMs.length >= 0.75 * possible,
                             `${presentMs.length} game frames for ${animationFrames.length} animation frames`);
               });
           });
    }

    it('runs no frame while the tab is hidden, and no burst of frames on its return', async () => {
        await withGame(60, async (page) => {
            const recording = recordFrames(page, 1100);
            await sleep(300);
            const hiddenAt = await page.evaluate(() => (emulatedFrames.hide(), performance.now()));
            await sleep(500);
            const shownAt = await page.evaluate(() => (emulatedFrames.show(), performance.now()));
            const stats = await recording;
            assertOnePerAnimationFrame(stats);
            const { presentMs } = stats;
            assert.deepEqual(presentMs.filter((t) => t > hiddenAt && t < shownAt), [], 'frames while hidden');
            const back = presentMs.filter((t) => t > shownAt);
            assert.ok(back.length > 0, 'the game did not play on');
            const first = back.filter((t) => t < shownAt + 100);
            assert.ok(first.length <= 100 / frameMs + 2, `${first.length} game frames in the first 100 ms back`);
        });
    });
});
