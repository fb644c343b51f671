// page.test.mjs -- the web build as a player meets it, in a headless browser over loopback
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import {
    answer, blastCorridor, click, clickElement, clickPrinted, consoleText, cyan, fighter, hasElement, holdKey,
    inFirefox, inWebKit, openPage, pageSession, prompts, readCanvas, red, sleep, startRecording, startRun,
    stopRecording, waitForConsole, waitForFirstFrame, watchRedFighter, watched, wholePoint,
    withGame as withSessionGame,
} from './page_driver.mjs';

const session = pageSession();

const withGame = (answers, body, viewport) => withSessionGame(session, { answers, viewport }, body);

// WebKit runs the cases where engines differ; the game's own logic is the same C++ in every engine.
const sameEverywhere = inWebKit && 'the same C++ in every engine: run in Chromium and Firefox';

const transcript = (answers) => prompts.map((p, n) => p + answers[n] + '\n').join('');
const tooSmall = 'width and height must be at least 1 pixel';
const runEnded = 'The run has ended. Press Enter or New run to start another.\n';

describe('console', () => {
    const cases = [
        { answers: ['800', '600', '0'], width: 800, height: 600, grid: '50\n38\n' },
        // The desktop's conversion: leading blanks, trailing junk, "$" for hexadecimal.
        { answers: [' 640px', '$1E0', '0'], width: 640, height: 480, grid: '40\n30\n' },
        { answers: ['17', '+33', 'x'], width: 17, height: 33, grid: '2\n3\n' },
    ];
    for (const [n, c] of cases.entries()) {
        it(`shows the prompts, the answers and the grid size for ${c.answers.join(' / ')}`,
           { skip: n > 0 && sameEverywhere }, async () => {
            await withGame(c.answers, async (page) => {
                assert.equal(await consoleText(page), transcript(c.answers) + c.grid);
                const size = await page.evaluate(() => {
                    const s = document.getElementById('screen');
                    return [s.width, s.height, s.clientWidth, s.clientHeight];
                });
                assert.deepEqual(size, [c.width, c.height, c.width, c.height]);
            });
        });
    }

    const badSizes = [
        { answers: ['0', '600', '0'], message: `cannot open a 0x600 window: ${tooSmall}` },
        { answers: ['abc', '600', '1'], message: `cannot open a 0x600 full screen: ${tooSmall}` },
        { answers: ['800', '-1', '0'], message: `cannot open a 800x-1 window: ${tooSmall}` },
        {
            answers: ['16385', '600', '0'],
            message: 'cannot open a 16385x600 window: the largest size supported is 16384x16384',
        },
        // Within the desktop's limit, but more than the page's memory holds twice over.
        {
            answers: ['16384', '16384', '0'],
            message: 'cannot open a 16384x16384 window: the page can hold at most 134217728 pixels',
        },
    ];
    // The last is the page's own limit.
    for (const [n, c] of badSizes.entries()) {
        it(`gives the one-line message and no canvas for ${c.answers.join(' / ')}`,
           { skip: n < badSizes.length - 1 && sameEverywhere }, async () => {
            const page = await openPage(session);
            try {
                await startRun(page, c.answers);
                const text = await waitForConsole(page, (t) => t.includes('The run has ended'));
                assert.equal(text, transcript(c.answers) + 'craterduel: ' + c.message + '\n' + runEnded);
                assert.equal(await hasElement(page, '#screen'), false);
                assert.ok(await hasElement(page, '#again:not([hidden])'), 'no way to start a new run');
            } finally {
                await page.close();
            }
        });
    }
});

// Offsets of the cells whose centres lie within `radius` cells of a cell's centre.
function disc(radius) {
    const cells = [];
    for (let di = -Math.floor(radius); di <= radius; ++di) {
        for (let dj = -Math.floor(radius); dj <= radius; ++dj) {
            if (di * di + dj * dj <= radius * radius) cells.push([di, dj]);
        }
    }
    return cells;
}

describe('arena', () => {
    it('starts with a grey border of (100,100,100) and black start areas around the fighters', async () => {
        await withGame(['800', '600', '0'], async (page) => {
            const pixels = await readCanvas(page);
            const cells = pixels.cells();
            const [cols, rows] = [cells.length, cells[0].length];
            for (let i = 0; i < cols; ++i) {
                for (let j = 0; j < rows; ++j) {
                    if (i > 0 && j > 0 && i < cols - 1 && j < rows - 1) continue;
                    assert.deepEqual(cells[i][j], [100, 100, 100], `border cell ${i},${j}`);
                }
            }
            // Every pixel of the start craters (radius 5 cells, the unbreakable border excepted) is
            // black, but for the fighters themselves and their health written above them.
            const starts = [{ ci: cols - 6, at: pixels.fighter(red) }, { ci: 5, at: pixels.fighter(cyan) }];
            assert.deepEqual(starts.map((s) => s.at), [{ x: 720, y: 300 }, { x: 80, y: 300 }]);
            const cj = Math.floor(rows / 2);
            for (const { ci, at } of starts) {
                const inner = disc(5).map(([di, dj]) => [ci + di, cj + dj])
                    .filter(([i]) => i >= 1 && i <= cols - 2);
                for (const [i, j] of inner) {
                    for (let y = 16 * j; y < 16 * j + 16; ++y) {
                        for (let x = 16 * i; x < 16 * i + 16; ++x) {
                            if (Math.abs(x - at.x) <= 16 && y >= at.y - 30 && y <= at.y + 16) continue;
                            assert.deepEqual(pixels.at(x, y), [0, 0, 0], `pixel ${x},${y}`);
                        }
                    }
                }
            }
        });
    });

    it('prints a click\'s position and blasts the 13 cells within two of it', async () => {
        assert.equal(disc(2).length, 13);
        // The starting terrain is random: look for rock solid for three cells around a point,
        // starting new games until one has it.
        for (let attempt = 0; attempt < 5; ++attempt) {
            let clicked = false;
            await withGame(['800', '600', '0'], async (page) => {
                const before = (await readCanvas(page)).cells();
                const solidAround = (i, j) => disc(3).every(([di, dj]) => before[i + di][j + dj][0] === 100);
                let spot = null;
                for (let i = 4; i < before.length - 4 && !spot; ++i) {
                    for (let j = 4; j < before[0].length - 4 && !spot; ++j) {
                        if (solidAround(i, j)) spot = { i, j };
                    }
                }
                if (!spot) return;
                clicked = true;
                const x = 16 * spot.i + 5, y = 16 * spot.j + 11;
                const text = await consoleText(page);
                await click(page, x, y);
                const printed = await waitForConsole(page, (t) => t.split('\n').length > 6);
                assert.equal(printed, text + `${x}\n${y}\n`);
                await sleep(50);
                const after = (await readCanvas(page)).cells();
                const blasted = [];
                for (let i = 0; i < before.length; ++i) {
                    for (let j = 0; j < before[0].length; ++j) {
                        if (before[i][j][0] === after[i][j][0]) continue;
                        blasted.push([i - spot.i, j - spot.j]);
                        assert.deepEqual(after[i][j], [0, 0, 0], `cell ${i},${j}`);
                    }
                }
                assert.deepEqual(blasted, disc(2));
            });
            if (clicked) return;
        }
        assert.fail('no game in five had solid rock to click on');
    });
});

describe('fighters', () => {
    // Each pair walks a fighter out and back, so it stays inside its start crater.
    const walks = [
        { who: 'red', colour: red, key: 'ArrowLeft', dx: -1, dy: 0 },
        { who: 'red', colour: red, key: 'ArrowRight', dx: 1, dy: 0 },
        { who: 'red', colour: red, key: 'ArrowUp', dx: 0, dy: -1 },
        { who: 'red', colour: red, key: 'ArrowDown', dx: 0, dy: 1 },
        { who: 'cyan', colour: cyan, key: 'KeyF', dx: -1, dy: 0 },
        { who: 'cyan', colour: cyan, key: 'KeyH', dx: 1, dy: 0 },
        { who: 'cyan', colour: cyan, key: 'KeyT', dx: 0, dy: -1 },
        { who: 'cyan', colour: cyan, key: 'KeyG', dx: 0, dy: 1 },
    ];
    it('walk while their keys are held, and the keys do not scroll the page', async () => {
        // A short window, so the page could scroll.
        await withGame(['800', '600', '0'], async (page) => {
            assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight));
            // The page scrolled the arena into view itself; the keys must not scroll it further.
            const scrolled = await page.evaluate(() => scrollY);
            const other = { red: cyan, cyan: red };
            for (const w of walks) {
                const [from, otherFrom] = [await fighter(page, w.colour), await fighter(page, other[w.who])];
                await holdKey(page, w.key, 100);
                const [to, otherTo] = [await fighter(page, w.colour), await fighter(page, other[w.who])];
                const moved = { x: to.x - from.x, y: to.y - from.y };
                const along = w.dx * moved.x + w.dy * moved.y;
                assert.ok(along >= 8, `${w.who} ${w.key}: moved ${JSON.stringify(moved)}`);
                assert.equal(w.dx === 0 ? moved.x : moved.y, 0, `${w.who} ${w.key} moved sideways`);
                assert.deepEqual(otherTo, otherFrom, `${w.key} moved the other fighter`);
            }
            assert.equal(await page.evaluate(() => scrollY), scrolled);
        }, { width: 1400, height: 500 });
    });

    it('a held fire key through a corridor wears the other fighter down until it drops out', { skip: sameEverywhere },
       async () => {
        await withGame(['800', '600', '0'], async (page) => {
            await blastCorridor(page);
            await sleep(50);
            await page.keyDown('KeyJ');
            try {
                await sleep(500);
                // At most five shots in half a second, at most 50 of the 100 health.
                assert.notEqual(await fighter(page, cyan), null, 'cyan dropped out too soon');
                const started = Date.now();
                while (await fighter(page, cyan) && Date.now() - started < 8000);
                assert.equal(await fighter(page, cyan), null, 'cyan is still in play');
                assert.deepEqual(await fighter(page, red), { x: 720, y: 300 });
            } finally {
                await page.keyUp('KeyJ');
            }
        });
    });

    // Where the focus goes, and how the page learns it: another tab hides the page; another window
    // in front leaves it visible, and only the window's blur tells.
    const elsewhere = [
        { to: 'another tab', window: false, hides: true,
          skip: inWebKit && 'WebDriver cannot show another of MiniBrowser\'s tabs in the page\'s window' },
        { to: 'another window', window: true, hides: false,
          skip: !inFirefox && !inWebKit && 'headless chromium leaves every window the focus' },
    ];
    for (const e of elsewhere) {
        it(`forget keys held when ${e.to} takes the focus, until they are pressed again`, { skip: e.skip },
           async () => {
               await withGame(['800', '600', '0'], async (page) => {
                   await blastCorridor(page);
                   let other = null;
                   try {
                       await page.bringToFront();
                       await page.waitFor(() => document.hasFocus());
                       const start = await fighter(page, red);
                       // The page records what it shows while the focus is away: in WebKit a
                       // command to the page would give it the focus back.
                       await watchRedFighter(page, start.y);
                       await page.keyDown('ArrowLeft');
                       await sleep(100);
                       // A new window takes the focus in WebKit; the others need bringing to the front.
                       other = await session.browser.newTab({ window: e.window });
                       await other.bringToFront();
                       await other.waitFor(() => document.hasFocus());
                       await sleep(400);
                       // Closed, it gives the focus back to the page.
                       await other.close();
                       other = null;
                       await page.bringToFront();
                       await page.waitFor(() => document.hasFocus());
                       // Still held: the browser's auto-repeat is not a fresh press. (WebKit's driver
                       // sends nothing for a key it holds already.)
                       await page.keyDown('ArrowLeft');
                       await sleep(100);
                       const settled = await page.evaluate(() => watchedFrames.length);
                       await sleep(200);
                       const seen = await watched(page);
                       const leftAt = seen.findIndex((s) => s.event === 'blur');
                       assert.ok(leftAt > 0, 'the page never lost the focus');
                       const changes = seen.filter((s) => s.event);
                       const away = changes.slice(0, changes.findIndex((s) => s.event === 'focus'));
                       assert.equal(away.some((s) => s.visibility === 'hidden'), e.hides,
                                    `the page's visibility while away: ${JSON.stringify(changes)}`);
                       const frames = (list) => list.filter((s) => s.event === undefined);
                       const before = frames(seen.slice(0, leftAt)).at(-1).x;
                       assert.ok(before <= start.x - 8, 'the held key did not walk');
                       // A frame shows where the fighter stood before that frame's step: the steps of
                       // the frames under way as the focus left may still show, no more.
                       const lowest = Math.min(...frames(seen.slice(leftAt)).map((s) => s.x));
                       assert.ok(lowest >= before - 16, `walked on from ${before} to ${lowest} after the focus left`);
                       const still = frames(seen.slice(settled)).map((s) => s.x);
                       assert.deepEqual(still, still.map(() => still[0]), 'a key held through the focus change walked');
                       await page.keyUp('ArrowLeft');
                       await holdKey(page, 'ArrowLeft', 100);
                       const walked = await fighter(page, red);
                       assert.ok(walked.x <= seen.at(-1).x - 8, 'a fresh press did not walk');
                   } finally {
                       await page.keyUp('ArrowLeft');
                       await other?.close();
                   }
               });
           });
    }
});

describe('keys', () => {
    // For each key pressed during a run: the events the game gets for it (down, up) and those whose
    // browser default the page stops. Function keys and shortcuts stay the browser's; a key let go
    // reaches the game whatever modifier is held.
    const keyUp = 2, keyDown = 1;
    const cases = [
        { key: 'ArrowLeft', code: 37, game: [keyDown, keyUp], prevented: ['keydown', 'keyup'] },
        { key: 'F12', code: 123, game: [], prevented: [] },
        { key: 'KeyD', code: 68, holding: 'Control', game: [keyUp], prevented: [] },
        { key: 'KeyJ', code: 74, holding: 'Alt', game: [keyUp], prevented: [] },
    ];
    it('hands the game its keys and leaves function keys and shortcuts to the browser', async () => {
        await withGame(['320', '240', '0'], async (page) => {
            await page.evaluate(() => {
                window.defaults = [];
                // After the page's own handlers, which are on the document.
                for (const type of ['keydown', 'keyup']) {
                    window.addEventListener(type, (e) => defaults.push([type, e.keyCode, e.defaultPrevented]));
                }
            });
            for (const c of cases) {
                await startRecording(page);
                await page.evaluate(() => { defaults.length = 0; });
                if (c.holding) await page.keyDown(c.holding);
                await page.press(c.key);
                if (c.holding) await page.keyUp(c.holding);
                await sleep(100);  // a few frames for the game to take its events
                const { gameEvents } = await stopRecording(page);
                const name = (c.holding ? c.holding + '+' : '') + c.key;
                const got = gameEvents.filter(([kind, code]) => (kind === keyDown || kind === keyUp) && code === c.code);
                assert.deepEqual(got.map(([kind]) => kind), c.game, `${name}: the events the game got`);
                const seen = await page.evaluate(() => defaults);
                const own = seen.filter(([, code]) => code === c.code);
                assert.deepEqual(own.map(([type]) => type), ['keydown', 'keyup'], `${name}: the events the page saw`);
                assert.deepEqual(own.filter(([, , prevented]) => prevented).map(([type]) => type), c.prevented,
                                 `${name}: the defaults the page stopped`);
            }
        });
    });

    it('stops a fighter whose walk key is let go while the other player holds a modifier', async () => {
        // AltGr is Ctrl+Alt on Windows.
        const modifiers = [['Control'], ['Alt'], ['Meta'], ['Control', 'Alt']];
        await withGame(['800', '600', '0'], async (page) => {
            // Long enough for every case's walk.
            await blastCorridor(page);
            for (const held of modifiers) {
                const name = held.join('+');
                const start = await fighter(page, red);
                await page.keyDown('ArrowLeft');
                try {
                    await sleep(100);
                    for (const key of held) await page.keyDown(key);
                    await page.keyUp('ArrowLeft');
                    await sleep(100);
                    const stopped = await fighter(page, red);
                    assert.ok(stopped.x <= start.x - 8, `${name}: the held key did not walk`);
                    await sleep(200);
                    assert.deepEqual(await fighter(page, red), stopped,
                                     `walked on after its key was let go while ${name} was held`);
                } finally {
                    await page.keyUp('ArrowLeft');
                    for (const key of held) await page.keyUp(key);
                }
            }
        });
    });
});

describe('presenting', () => {
    it('shows the whole first frame, then only the changed rectangles, clipped to the canvas', async () => {
        // The probe page presents a red frame with no rectangle, then a green one with these two.
        const changed = [[2, 3, 10, 5], [60, 40, 10, 10]];
        const page = await openPage(session, { path: 'probe/' });
        try {
            await waitForConsole(page, (t) => t === 'presented\n');
            const pixels = await readCanvas(page);
            assert.deepEqual([pixels.width, pixels.height], [64, 48]);
            const wrong = [];
            for (let y = 0; y < pixels.height; ++y) {
                for (let x = 0; x < pixels.width; ++x) {
                    const shown = changed.some(([l, t, w, h]) => x >= l && x < l + w && y >= t && y < t + h);
                    const want = shown ? [0, 255, 0] : [255, 0, 0];
                    if (pixels.at(x, y).join() !== want.join()) wrong.push(`${x},${y}: ${pixels.at(x, y)}`);
                }
            }
            assert.deepEqual(wrong.slice(0, 8), []);
        } finally {
            await page.close();
        }
    });
});

describe('runs', () => {
    const restarts = [
        { how: 'Enter', restart: (page) => page.press('Enter') },
        { how: 'the New run button', restart: (page) => clickElement(page, '#again') },
    ];
    for (const r of restarts) {
        it(`Escape ends the run and ${r.how} starts a new one`, async () => {
            await withGame(['800', '600', '0'], async (page) => {
                await page.press('Escape');
                const text = await waitForConsole(page, (t) => t.includes('The run has ended'));
                assert.equal(text, transcript(['800', '600', '0']) + '50\n38\n' + runEnded);
                assert.equal(await hasElement(page, '#screen'), false);
                await r.restart(page);
                await answer(page, '320');
                assert.equal(await consoleText(page), prompts[0] + '320\n' + prompts[1]);
                await startRun(page, ['240', '0']);
                await waitForFirstFrame(page);
                const second = await waitForConsole(page, (t) => t.endsWith('15\n'));
                assert.equal(second, transcript(['320', '240', '0']) + '20\n15\n');
                const pixels = await readCanvas(page);
                assert.deepEqual([pixels.width, pixels.height], [320, 240]);
                assert.deepEqual(pixels.fighter(red), { x: 240, y: 120 });
            });
        });
    }
});

describe('full screen', () => {
    it('fills the screen with the canvas scaled to fit, maps clicks back and leaves on Escape', async () => {
        // Headless chromium's screen is the viewport; headless Firefox's is its own 1366x768; WebKit
        // on an Xvfb with no window manager fills the window it has.
        const viewport = { width: 1200, height: 800 };
        await withGame(['400', '300', '1'], async (page) => {
            const shown = await page.evaluate(() => {
                const canvas = document.getElementById('screen');
                const box = canvas.getBoundingClientRect();
                return {
                    full: document.fullscreenElement === canvas, size: [canvas.width, canvas.height],
                    box: [box.width, box.height], rendering: getComputedStyle(canvas).imageRendering,
                };
            });
            const [w, h] = await page.evaluate(() => [innerWidth, innerHeight]);
            const wanted = { full: true, size: [400, 300], box: [w, h], rendering: 'pixelated' };
            assert.deepEqual(shown, wanted);
            // Scaled to the screen's height (wider than 4:3), with bars left and right.
            assert.ok(w / h > 4 / 3);
            const scale = h / 300, left = (w - 400 * scale) / 2;
            const text = await consoleText(page);
            const points = [[200, 150], [0, 0], [399, 299], [13, 290]];
            // WebKit holds the game's frames back for a while as it moves into the full screen.
            for (const [x, y] of points) await clickPrinted(page, wholePoint(left, scale, x), wholePoint(0, scale, y));
            const printed = points.map(([x, y]) => `${x}\n${y}\n`).join('');
            assert.equal(await consoleText(page), text + printed);
            await page.press('Escape');
            if (inFirefox || inWebKit) {
                // Firefox and WebKit let no page keep Escape: it leaves the full screen, the arena is
                // shown in the page, and the next Escape reaches the game.
                await page.waitFor(() => document.fullscreenElement === null);
                const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
                assert.ok(box.top >= 0 && box.bottom <= 800 && box.width === 400, JSON.stringify(box));
                await page.press('Escape');
            }
            await waitForConsole(page, (t) => t.includes('The run has ended'));
            assert.equal(await page.evaluate(() => document.fullscreenElement), null);
        }, viewport);
    });
});
