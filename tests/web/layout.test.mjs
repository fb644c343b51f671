// layout.test.mjs -- the page on the screens players have: a laptop, a large arena, a phone, a zoom
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';

import {
    answer, consoleText, inFirefox, inWebKit, openPage, pagePoint, pageSession, prompts, shippedDir, sleep,
    waitForConsole, waitForElement, withGame as withSessionGame,
} from './page_driver.mjs';

const session = pageSession();

const withGame = (answers, viewport, body) => withSessionGame(session, { answers, viewport }, body);

// Runs body(tab) on the page loaded in a new tab, and closes the tab however the body ended.
async function withPage(viewport, body) {
    const page = await openPage(session, { viewport });
    try {
        await body(page);
    } finally {
        await page.close();
    }
}

// Where the canvas is in the viewport, its shown size, and its own size.
const canvasBox = (page) => page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return {
        left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
        size: [c.width, c.height], viewport: [innerWidth, innerHeight], scroll: [scrollX, scrollY],
        rendering: getComputedStyle(c).imageRendering,
    };
});

function assertInView(box) {
    const [w, h] = box.viewport;
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= w && box.bottom <= h,
              `canvas at ${box.left},${box.top} to ${box.right},${box.bottom} in ${w}x${h}`);
}

describe('the arena in view', () => {
    it('a laptop window shows the whole 800x600 arena, one canvas pixel to one page pixel', async () => {
        await withGame(['800', '600', '0'], { width: 1366, height: 657 }, async (page) => {
            const box = await canvasBox(page);
            assertInView(box);
            assert.deepEqual([box.width, box.height], [800, 600]);
        });
    });

    it('an arena larger than the window is scaled down to fit, crisp, and clicks map back', async () => {
        // Room right of the arena: WebKit's overlay scrollbar takes the clicks along that edge.
        await withGame(['1920', '1080', '0'], { width: 2000, height: 1080 }, async (page) => {
            const box = await canvasBox(page);
            assertInView(box);
            assert.ok(box.width < 1920, `shown ${box.width} wide`);
            assert.ok(Math.abs(box.width / 1920 - box.height / 1080) < 0.002, 'the arena is stretched');
            assert.equal(box.rendering, 'pixelated');
            const before = await consoleText(page);
            const points = [[0, 0], [1919, 1079], [960, 540], [37, 1050], [1880, 12]];
            for (const [x, y] of points) {
                const p = await pagePoint(page, x, y);
                await page.click(p.x, p.y);
                await sleep(40);
            }
            const text = await waitForConsole(page, (t) => t.split('\n').length >= 16);
            const printed = text.slice(before.length).trim().split('\n').map(Number);
            const clicked = points.map(([x, y], n) => [printed[2 * n], printed[2 * n + 1], x, y]);
            // A game pixel is shown 0.98 of a page pixel wide: the mouse can miss it by one.
            for (const [gx, gy, x, y] of clicked) {
                assert.ok(Math.abs(gx - x) <= 1 && Math.abs(gy - y) <= 1, `clicked ${x},${y}, got ${gx},${gy}`);
            }
        });
    });

    it('at a device scale of 1.5 the canvas starts on a whole device pixel, with no blended edge',
       { skip: inWebKit && 'WebDriver cannot set WebKit\'s device scale' }, async () => {
        const viewport = { width: 1366, height: 657, deviceScaleFactor: 1.5 };
        await withGame(['800', '600', '0'], viewport, async (page) => {
            const box = await canvasBox(page);
            assertInView(box);
            assert.deepEqual([box.width, box.height], [800, 600]);
            const corner = [box.left * 1.5, box.top * 1.5];
            assert.deepEqual(corner.map((n) => Math.abs(n - Math.round(n)) < 0.01), [true, true],
                             `corner at device pixel ${corner}`);
            // The arena's border is grey (100,100,100) on the page's #111: read the device pixels
            // across the canvas's top-left corner, and find none in between.
            // Screenshots clip in page coordinates.
            const clip = { x: box.left + box.scroll[0] - 4, y: box.top + box.scroll[1] - 4, width: 40, height: 40 };
            const shot = await page.page.screenshot({ clip, encoding: 'base64' });
            const blended = await page.evaluate(async (png) => {
                const img = new Image();
                img.src = 'data:image/png;base64,' + png;
                await img.decode();
                const c = document.createElement('canvas');
                [c.width, c.height] = [img.naturalWidth, img.naturalHeight];
                const g = c.getContext('2d');
                g.drawImage(img, 0, 0);
                const d = g.getImageData(0, 0, c.width, c.height).data;
                const odd = [];
                for (let n = 0; n < d.length; n += 4) {
                    if (d[n] > 17 && d[n] < 100) odd.push(`${(n / 4) % c.width},${Math.floor(n / 4 / c.width)}`);
                }
                return { size: [c.width, c.height], odd };
            }, shot);
            assert.deepEqual(blended.size, [60, 60], 'the screenshot is not in device pixels');
            assert.deepEqual(blended.odd.slice(0, 8), []);
        });
    });
});

describe('a phone', () => {
    it('360 px wide: no sideways scroll, and every prompt and its answer field in view', async () => {
        await withPage({ width: 360, height: 640 }, async (page) => {
            for (const [n, prompt] of prompts.entries()) {
                await waitForElement(page, '#answer:not([hidden])');
                const seen = await page.evaluate(() => {
                    const box = document.getElementById('console');
                    const field = document.getElementById('answer').getBoundingClientRect();
                    // The prompt is the text node just before the answer field.
                    const range = document.createRange();
                    range.selectNodeContents(document.getElementById('answer').previousSibling);
                    const text = [...range.getClientRects()];
                    const frame = box.getBoundingClientRect();
                    const inside = (r) => r.left >= frame.left && r.right <= frame.right + 0.5 &&
                                          r.top >= frame.top && r.bottom <= frame.bottom + 0.5 &&
                                          r.right <= document.documentElement.clientWidth && r.bottom <= innerHeight;
                    return {
                        sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
                        promptInView: text.length > 0 && text.every(inside),
                        fieldInView: field.width > 0 && inside(field),
                    };
                });
                assert.deepEqual(seen, { sideways: false, promptInView: true, fieldInView: true },
                                 `at "${prompt}"`);
                await answer(page, ['800', '600', 'x'][n]);
            }
        });
    });

    const devices = [
        { what: 'a touch-only phone', viewport: { width: 360, height: 640, hasTouch: true, isMobile: true },
          notice: true },
        { what: 'a computer', viewport: { width: 1366, height: 657 }, notice: false },
    ];
    for (const d of devices) {
        it(`${d.notice ? 'says' : 'does not say'} that a keyboard is needed on ${d.what}`, async (t) => {
            if (inFirefox && d.viewport.hasTouch) {
                // Over WebDriver BiDi the viewport's hasTouch changes nothing: pointer: coarse stays false.
                t.skip('Firefox over WebDriver BiDi cannot be made a touch-only device');
                return;
            }
            if (inWebKit && d.viewport.hasTouch) {
                t.skip('WebDriver cannot make WebKit a touch-only device');
                return;
            }
            await withPage(d.viewport, async (page) => {
                const shown = await page.evaluate(() => {
                    const e = document.getElementById('keyboard-only');
                    const r = e.getBoundingClientRect();
                    return r.height > 0 && r.bottom <= innerHeight && r.right <= innerWidth;
                });
                assert.equal(shown, d.notice);
            });
        });
    }
});

describe('accessibility', () => {
    it('the console is a live log, and the answer field is labelled with its question', async () => {
        await withPage({ width: 1366, height: 657 }, async (page) => {
            const log = await page.evaluate(() => {
                const e = document.getElementById('console');
                return [e.getAttribute('role'), e.getAttribute('aria-live')];
            });
            assert.deepEqual(log, ['log', 'polite']);
            const labels = ['Graphics Width', 'Graphics Height', 'Graphics Mode (0 = windowed, 1 = full screen)'];
            for (const [n, label] of labels.entries()) {
                await waitForElement(page, '#answer:not([hidden])');
                const field = await page.evaluate(() => {
                    const e = document.getElementById('answer');
                    return { label: e.getAttribute('aria-label'), focused: document.activeElement === e };
                });
                assert.deepEqual(field, { label, focused: true }, `question ${n + 1}`);
                await answer(page, ['320', '240', '0'][n]);
            }
        });
    });

    it('the focused answer field and New run button show their focus', async () => {
        await withPage({ width: 1366, height: 657 }, async (page) => {
            await waitForElement(page, '#answer:not([hidden])');
            const outline = (sel) => page.evaluate((s) => {
                const e = document.querySelector(s);
                const style = getComputedStyle(e);
                return document.activeElement === e && style.outlineStyle !== 'none' &&
                       parseFloat(style.outlineWidth) >= 1;
            }, sel);
            assert.equal(await outline('#answer'), true, 'the answer field');
            for (const a of ['0', '0', '0']) await answer(page, a);
            await waitForElement(page, '#again:not([hidden])');
            assert.equal(await outline('#again'), true, 'the New run button');
        });
    });
});

describe('what is served', () => {
    it('a page load and a run ask for nothing that fails, the icon included', async () => {
        // What the server answered is what every engine asked for.
        session.site.requests.length = 0;
        await withPage({ width: 1366, height: 657 }, async (page) => {
            for (const a of ['320', '240', '0']) await answer(page, a);
            await waitForElement(page, '#screen');
            await page.press('Escape');
            await waitForConsole(page, (t) => t.includes('The run has ended'));
            await sleep(500);  // the browser asks for the icon on its own time
            const failed = session.site.requests.filter(([, status]) => status >= 400);
            assert.deepEqual(failed, []);
            assert.ok(session.site.requests.some(([path]) => path.endsWith('.wasm')), 'the program was not asked for');
            // Headless chromium asks for no icon at all: load the one the page names.
            const icon = await page.evaluate(async () => {
                const link = document.querySelector('link[rel~="icon"]');
                if (!link) return null;
                const img = new Image();
                img.src = link.href;
                await img.decode();
                return [img.naturalWidth, img.naturalHeight];
            });
            assert.deepEqual(icon, [32, 32]);
        });
    });

    it('the page folder holds only the page, its program and its icon', async () => {
        const files = (await readdir(shippedDir)).sort();
        const served = /^(index\.html|craterduel\.(js|wasm|png))(\.gz|\.br)?$/;
        assert.deepEqual(files.filter((f) => !served.test(f)), []);
        for (const f of ['index.html', 'craterduel.js', 'craterduel.wasm', 'craterduel.png']) {
            assert.ok(files.includes(f), `${f} is missing`);
        }
    });
});
