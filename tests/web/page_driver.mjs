// page_driver.mjs -- serves a built page on loopback and plays it in chromium, firefox-esr or WebKit
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launch } from './browsers.mjs';

export { browserName, inFirefox, inWebKit, launch } from './browsers.mjs';

// The page with its measuring hooks and the tests' probe page (`make web-hooks`), and the page
// `make web` publishes, which has neither.
export const pageDir = fileURLToPath(new URL('../../build-web-test/page/', import.meta.url));
export const probeDir = fileURLToPath(new URL('../../build-web-test/probe/', import.meta.url));
export const shippedDir = fileURLToPath(new URL('../../build-web/page/', import.meta.url));

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
};

// A script of the test's that runs in the page before the game loads: fn(...args), with args that
// JSON can carry, for the pageUrl of serve().
export const beforeLoad = (fn, ...args) => `(${fn})(...${JSON.stringify(args)});`;

// A plain static server of the page folder, as any web server would be: no special headers.
// /probe/ is the probe page. Every request is logged in `requests` as [path, status].
// pageUrl(scripts) is the page's address with scripts (from beforeLoad) put into the served
// index.html ahead of the game, which works alike in every engine.
export async function serve(dir = pageDir) {
    const scripts = [];
    const site = { server: null, url: null, requests: [] };
    site.pageUrl = (before = [], path = '') => {
        if (!before.length) return site.url + path;
        scripts.push(before.map((text) => `<script>${text}</script>`).join(''));
        return `${site.url}${path}?before=${scripts.length - 1}`;
    };
    site.server = createServer(async (request, response) => {
        const address = new URL(request.url, 'http://x');
        let path = normalize(decodeURIComponent(address.pathname));
        let root = dir;
        if (path.startsWith('/probe/')) [root, path] = [probeDir, path.slice('/probe'.length)];
        if (path.endsWith('/')) path += 'index.html';
        let status = 200;
        try {
            let body = await readFile(join(root, path));
            const before = scripts[address.searchParams.get('before')];
            if (before && path.endsWith('.html')) body = body.toString().replace('<script src=', `${before}<script src=`);
            response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'text/html' });
            response.end(body);
        } catch {
            status = 404;
            response.writeHead(404).end();
        }
        site.requests.push([address.pathname, status]);
    });
    // Loopback ports 18300-18399 are ours; take the first one free.
    for (let port = 18300; port < 18400; ++port) {
        const taken = await new Promise((resolve) => {
            site.server.once('error', () => resolve(true));
            site.server.listen(port, '127.0.0.1', () => resolve(false));
        });
        if (!taken) {
            site.url = `http://127.0.0.1:${port}/`;
            return site;
        }
    }
    throw new Error('no free loopback port in 18300-18399');
}

// One server of `dir` and one browser for a test file: started before its first test and closed
// after its last. Its `site` and `browser` are there once the tests run.
export function pageSession(dir = pageDir) {
    const session = { site: null, browser: null };
    before(async () => {
        session.site = await serve(dir);
        session.browser = await launch();
    });
    after(async () => {
        await session.browser?.close();
        session.site?.server.close();
    });
    return session;
}

export const prompts = [
    'Graphics Width: ', 'Graphics Height: ', 'Graphics Mode (0 = windowed, 1 = full screen) : ',
];

export const consoleText = (tab) => tab.evaluate(() => document.getElementById('console').textContent);

// Waits until #console's text satisfies `test`, and returns it.
export async function waitForConsole(tab, test, timeout = 10000) {
    await tab.waitFor(
        (source) => {
            const text = document.getElementById('console').textContent;
            return new Function('text', `return (${source})(text)`)(text);
        },
        { timeout },
        test.toString(),
    );
    return consoleText(tab);
}

// Waits until an element matches the CSS selector.
export const waitForElement = (tab, selector) => tab.waitFor((s) => document.querySelector(s) !== null, {}, selector);
export const hasElement = (tab, selector) => tab.evaluate((s) => document.querySelector(s) !== null, selector);

// A left click in the middle of the element the selector finds.
export async function clickElement(tab, selector) {
    const [x, y] = await tab.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    }, selector);
    await tab.click(x, y);
}

// Types one answer into #answer once it appears after its prompt, and submits it with Enter.
export async function answer(tab, text) {
    await waitForElement(tab, '#answer:not([hidden])');
    await tab.evaluate(() => document.getElementById('answer').focus());
    await tab.type(text);
    await tab.press('Enter');
}

export async function startRun(tab, answers) {
    for (const text of answers) await answer(tab, text);
}

// A new tab of the session's page, with scripts (from beforeLoad) run in it before the game loads.
export async function openPage(session, { viewport, before = [], path = '' } = {}) {
    const tab = await session.browser.newTab({ viewport });
    await tab.goto(session.site.pageUrl(before, path));
    return tab;
}

// A new tab with a run started and its first frame shown.
export async function openGame(session, { answers = ['800', '600', '0'], viewport, before = [] } = {}) {
    const tab = await openPage(session, { viewport, before });
    await startRun(tab, answers);
    await waitForFirstFrame(tab);
    return tab;
}

// Runs body(tab) on a new game, and closes the tab however the body ended.
export async function withGame(session, options, body) {
    const tab = await openGame(session, options);
    try {
        await body(tab);
    } finally {
        await tab.close();
    }
}

export async function waitForFirstFrame(tab) {
    await waitForElement(tab, '#screen');
    await tab.waitFor(() => craterPage.stats.firstPresentMs !== null);
}

// Centre of the fighter drawn in colour [r, g, b] in `bytes`, R, G, B, A row by row, `width` pixels
// a row (its cross is 33 pixels wide and 33 high and its health is written above it), or null when
// none of it is there. Also run in the page, by fighter().
function fighterCentre(bytes, width, [r, g, b]) {
    let minX = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let n = 0; n < bytes.length; n += 4) {
        if (bytes[n] !== r || bytes[n + 1] !== g || bytes[n + 2] !== b) continue;
        const x = (n / 4) % width;
        minX = Math.min(minX, x), maxX = Math.max(maxX, x), maxY = Math.max(maxY, Math.floor(n / 4 / width));
    }
    return minX === Infinity ? null : { x: (minX + maxX) / 2, y: maxY - 16 };
}

// Where the canvas shows the fighter drawn in this colour, found in the page: far less to carry
// than the canvas's pixels.
export function fighter(tab, colour) {
    return tab.evaluate((source, colour) => {
        const canvas = document.getElementById('screen');
        const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return new Function(`return (${source});`)()(bytes, canvas.width, colour);
    }, fighterCentre.toString(), colour);
}

// The canvas's own pixels, R, G, B, A row by row.
export class Pixels {
    constructor(width, height, bytes) {
        Object.assign(this, { width, height, bytes });
    }

    at(x, y) {
        const n = (y * this.width + x) * 4;
        return [this.bytes[n], this.bytes[n + 1], this.bytes[n + 2]];
    }

    // Centre of the fighter drawn in this colour, or null when none of it is on the canvas.
    fighter(colour) {
        return fighterCentre(this.bytes, this.width, colour);
    }

    // The shade of every 16-pixel cell, read at its centre: grid[i][j].
    cells() {
        const cols = Math.ceil(this.width / 16), rows = Math.ceil(this.height / 16);
        return Array.from({ length: cols }, (_, i) =>
            Array.from({ length: rows }, (_, j) =>
                this.at(Math.min(16 * i + 8, this.width - 1), Math.min(16 * j + 8, this.height - 1))));
    }
}

export async function readCanvas(tab) {
    const { width, height, data } = await tab.evaluate(() => {
        const canvas = document.getElementById('screen');
        const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let n = 0; n < bytes.length; n += 0x8000) {
            text += String.fromCharCode(...bytes.subarray(n, n + 0x8000));
        }
        return { width: canvas.width, height: canvas.height, data: btoa(text) };
    });
    return new Pixels(width, height, Buffer.from(data, 'base64'));
}

export const red = [255, 0, 0];
export const cyan = [0, 255, 255];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The whole page pixel a mouse points at to hit game pixel n of a canvas starting at `start` and
// shown `scale` page pixels a game pixel (Firefox takes only whole pixels): the one at or before
// the game pixel's middle, or else the first inside it. Shown smaller than a page pixel, a game
// pixel may hold none, and the one before it is hit.
export function wholePoint(start, scale, n) {
    const [from, to] = [start + n * scale, start + (n + 1) * scale];
    const middle = Math.floor((from + to) / 2);
    if (middle >= from) return middle;
    return Math.ceil(from) < to ? Math.ceil(from) : middle;
}

export async function pagePoint(tab, x, y) {
    const box = await tab.evaluate(() => {
        const c = document.getElementById('screen');
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height };
    });
    return { x: wholePoint(box.left, box.sx, x), y: wholePoint(box.top, box.sy, y) };
}

export async function click(tab, x, y) {
    const p = await pagePoint(tab, x, y);
    await tab.click(p.x, p.y);
}

// Holds a key for `ms`, then gives the game a few frames to see it let go and draw that.
export async function holdKey(tab, key, ms) {
    await tab.keyDown(key);
    await sleep(ms);
    await tab.keyUp(key);
    await sleep(50);
}

// Records, at every animation frame from now on, the red fighter's x on row y of the canvas (its
// cross's arm) with the animation frame's time, and between them every blur, focus and visibility
// change of the page. watched(tab) takes what was recorded so far.
export function watchRedFighter(tab, y) {
    return tab.evaluate((row) => {
        const canvas = document.getElementById('screen');
        const context = canvas.getContext('2d');
        window.watchedFrames = [];
        requestAnimationFrame(function look(time) {
            const bytes = context.getImageData(0, row, canvas.width, 1).data;
            let first = -1, last = -1;
            for (let x = 0; x < canvas.width; ++x) {
                if (bytes[4 * x] !== 255 || bytes[4 * x + 1] !== 0 || bytes[4 * x + 2] !== 0) continue;
                if (first < 0) first = x;
                last = x;
            }
            watchedFrames.push({ time, x: first < 0 ? null : (first + last) / 2 });
            requestAnimationFrame(look);
        });
        const note = (e) => watchedFrames.push({ event: e.type, visibility: document.visibilityState });
        for (const type of ['blur', 'focus']) window.addEventListener(type, note);
        document.addEventListener('visibilitychange', note);
    }, y);
}

export const watched = (tab) => tab.evaluate(() => watchedFrames.splice(0));

// A left click at a point of the viewport, once the game has printed where it landed. A game frame
// takes at most one click, where the pointer is then: a click that did not wait for its printout
// could be taken where the next one points.
export async function clickPrinted(tab, x, y) {
    const lines = (await consoleText(tab)).split('\n').length;
    await tab.click(x, y);
    await tab.waitFor((n) => document.getElementById('console').textContent.split('\n').length >= n, {}, lines + 2);
}

// A corridor five cells high along the 800x600 arena's middle row, from one fighter to the other.
export async function blastCorridor(tab) {
    for (let x = 96; x <= 704; x += 32) {
        const p = await pagePoint(tab, x, 300);
        await clickPrinted(tab, p.x, p.y);
    }
}

// A before-load script: the browser's animation frames replaced with `hz` a second from a timer,
// as a display of that rate (or a browser throttling them) would give them; `emulatedFrames.hide()`
// and `.show()` stop and restart them as a hidden tab does, with the visibility change the page
// would see.
export const animationFramesAt = (hz) => beforeLoad((rate) => {
    const queue = [];
    let shown = true;
    window.requestAnimationFrame = (callback) => queue.push(callback);
    const period = 1000 / rate;
    let next = performance.now() + period;
    (function beat() {
        const now = performance.now();
        if (shown) for (const callback of queue.splice(0)) callback(now);
        // A late beat is not made up for, as a display's frames are not.
        next = Math.max(next + period, now + 1);
        setTimeout(beat, next - performance.now());
    })();
    const visibility = (hidden) => {
        shown = !hidden;
        Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
        Object.defineProperty(document, 'visibilityState',
                              { value: hidden ? 'hidden' : 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
    };
    window.emulatedFrames = { hide: () => visibility(true), show: () => visibility(false) };
}, hz);

// The fighter's speed in px a second while the display gave its animation frames: one slope over
// the walk (least squares), the line free to shift wherever an animation frame came half a
// display frame late or more. A shared machine holds a page back now and then; the game forgives
// such time, as the desktop does, and it is no part of the display's rate. Also the share of the
// walk's time that went that way.
export function walkingSpeed(walk, animationFrames, period) {
    const [from, to] = [walk[0].time, walk.at(-1).time];
    const stalls = animationFrames.filter((t, n) => n > 0 && t > from && t <= to &&
                                                    t - animationFrames[n - 1] > 1.5 * period);
    const late = stalls.map((t) => t - animationFrames[animationFrames.indexOf(t) - 1] - period);
    const runs = Array.from({ length: stalls.length + 1 }, () => []);
    for (const s of walk) runs[stalls.filter((t) => t <= s.time).length].push(s);
    let sxy = 0, stt = 0;
    for (const points of runs.filter((r) => r.length > 0)) {
        const mt = points.reduce((sum, p) => sum + p.time, 0) / points.length;
        const mx = points.reduce((sum, p) => sum + p.x, 0) / points.length;
        for (const p of points) {
            sxy += (p.time - mt) * (p.x - mx);
            stt += (p.time - mt) ** 2;
        }
    }
    return { speed: (-1000 * sxy) / stt, lost: late.reduce((sum, ms) => sum + ms, 0) / (to - from) };
}

// A game of 800x600 at `hz` (animationFramesAt) with a corridor for the red fighter to walk in,
// walking while body(page) runs. Returns what the hooks recorded meanwhile (see hooks.js) as
// `stats`, and the fighter's x in every frame shown, with its animation frame's time, as `seen`.
export async function walkingAt(session, hz, body) {
    let stats;
    await withGame(session, { answers: ['800', '600', '0'], before: [animationFramesAt(hz)] }, async (page) => {
        await blastCorridor(page);
        await sleep(100);
        const { y: row } = await fighter(page, red);
        await page.evaluate((y) => { craterPage.stats.fighterRow = y; }, row);
        await startRecording(page);
        await page.keyDown('ArrowLeft');
        try {
            await body(page);
        } finally {
            stats = await stopRecording(page);
            await page.keyUp('ArrowLeft');
        }
    });
    const seen = stats.fighterX.map(([time, x]) => ({ time, x })).filter((s) => s.x !== null);
    return { seen, stats };
}

// The hooks' figures (see hooks.js), collected from now on.
export function startRecording(tab) {
    return tab.evaluate(() => {
        Object.assign(craterPage.stats, {
            presentMs: [], presentFrames: [], animationFrames: [], waits: [], busyMs: [], showMs: [],
            gameEvents: [], fighterX: [], record: true,
        });
    });
}

export function stopRecording(tab) {
    return tab.evaluate(() => {
        craterPage.stats.record = false;
        return craterPage.stats;
    });
}

// The hooks' figures for the next `ms`.
export async function recordFrames(tab, ms) {
    await startRecording(tab);
    await sleep(ms);
    return stopRecording(tab);
}
