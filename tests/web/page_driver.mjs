// page_driver.mjs -- serves a built page on loopback and drives it in Debian's chromium or firefox-esr
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

// The page with its measuring hooks and the tests' probe page (`make web-hooks`), and the page
// `make web` publishes, which has neither.
export const pageDir = fileURLToPath(new URL('../../build-web-test/page/', import.meta.url));
export const probeDir = fileURLToPath(new URL('../../build-web-test/probe/', import.meta.url));
export const shippedDir = fileURLToPath(new URL('../../build-web/page/', import.meta.url));

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
};

// A plain static server of the page folder, as any web server would be: no special headers.
// /probe/ is the probe page.
export async function serve(dir = pageDir) {
    const server = createServer(async (request, response) => {
        let path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        let root = dir;
        if (path.startsWith('/probe/')) [root, path] = [probeDir, path.slice('/probe'.length)];
        try {
            const body = await readFile(join(root, path.endsWith('/') ? path + 'index.html' : path));
            response.writeHead(200, { 'Content-Type': types[extname(path || '.html')] ?? 'text/html' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    // Loopback ports 18300-18399 are ours; take the first one free.
    for (let port = 18300; port < 18400; ++port) {
        const taken = await new Promise((resolve) => {
            server.once('error', () => resolve(true));
            server.listen(port, '127.0.0.1', () => resolve(false));
        });
        if (!taken) return { server, url: `http://127.0.0.1:${port}/` };
    }
    throw new Error('no free loopback port in 18300-18399');
}

// Which browser the tests run in: CRATERDUEL_BROWSER=chromium (the default) or firefox.
export const browserName = process.env.CRATERDUEL_BROWSER ?? 'chromium';
export const inFirefox = browserName === 'firefox';

export function launch(extraArgs = []) {
    if (inFirefox) {
        // Over WebDriver BiDi, which puppeteer-core speaks to Firefox without any download.
        return puppeteer.launch({
            browser: 'firefox',
            executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
            headless: true,
            args: extraArgs,
        });
    }
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        pipe: true,
        args: ['--no-sandbox', '--disable-gpu', ...extraArgs],
    });
}

// One server of `dir` and one browser for a test file: started before its first test and closed
// after its last. Their `url` and `browser` are there once the tests run.
export function pageSession(dir = pageDir) {
    const session = { server: null, url: null, browser: null };
    before(async () => {
        ({ server: session.server, url: session.url } = await serve(dir));
        session.browser = await launch();
    });
    after(async () => {
        await session.browser?.close();
        session.server?.close();
    });
    return session;
}

export const prompts = [
    'Graphics Width: ', 'Graphics Height: ', 'Graphics Mode (0 = windowed, 1 = full screen) : ',
];

export const consoleText = (page) => page.$eval('#console', (e) => e.textContent);

// Waits until #console's text satisfies `test`, and returns it.
export async function waitForConsole(page, test, timeout = 10000) {
    await page.waitForFunction(
        (source) => {
            const text = document.getElementById('console').textContent;
            return new Function('text', `return (${source})(text)`)(text);
        },
        { timeout, polling: 20 },
        test.toString(),
    );
    return consoleText(page);
}

// Types one answer into #answer once it appears after its prompt, and submits it with Enter.
export async function answer(page, text) {
    await page.waitForSelector('#answer:not([hidden])', { timeout: 10000 });
    await page.type('#answer', text);
    await page.keyboard.press('Enter');
}

export async function startRun(page, answers) {
    for (const text of answers) await answer(page, text);
}

// `prepare(page)`, when given, runs before the page loads.
export async function openGame(browser, url, answers = ['800', '600', '0'],
                               viewport = { width: 1400, height: 900 }, prepare = null) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    if (prepare) await prepare(page);
    await page.goto(url);
    await startRun(page, answers);
    await waitForFirstFrame(page);
    return page;
}

export async function waitForFirstFrame(page) {
    await page.waitForSelector('#screen', { timeout: 10000 });
    await page.waitForFunction(() => craterPage.stats.firstPresentMs !== null, { timeout: 10000 });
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

    // Centre of the fighter drawn in this colour (its cross is 33 pixels wide and 33 high and its
    // health is written above it), or null when none of it is on the canvas.
    fighter([r, g, b]) {
        let minX = Infinity, maxX = -Infinity, maxY = -Infinity;
        for (let y = 0; y < this.height; ++y) {
            for (let x = 0; x < this.width; ++x) {
                const n = (y * this.width + x) * 4;
                if (this.bytes[n] !== r || this.bytes[n + 1] !== g || this.bytes[n + 2] !== b) continue;
                minX = Math.min(minX, x), maxX = Math.max(maxX, x), maxY = Math.max(maxY, y);
            }
        }
        return minX === Infinity ? null : { x: (minX + maxX) / 2, y: maxY - 16 };
    }

    // The shade of every 16-pixel cell, read at its centre: grid[i][j].
    cells() {
        const cols = Math.ceil(this.width / 16), rows = Math.ceil(this.height / 16);
        return Array.from({ length: cols }, (_, i) =>
            Array.from({ length: rows }, (_, j) =>
                this.at(Math.min(16 * i + 8, this.width - 1), Math.min(16 * j + 8, this.height - 1))));
    }
}

export async function readCanvas(page) {
    const { width, height, data } = await page.evaluate(() => {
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

export async function pagePoint(page, x, y) {
    const box = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height };
    });
    return { x: wholePoint(box.left, box.sx, x), y: wholePoint(box.top, box.sy, y) };
}

export async function click(page, x, y) {
    const p = await pagePoint(page, x, y);
    await page.mouse.click(p.x, p.y);
}

// Replaces the browser's animation frames with `hz` a second from a timer, before the page loads,
// as a display of that rate would give them; `emulatedFrames.hide()` and `.show()` stop and
// restart them as a hidden tab does, with the visibility change the page would see.
export async function emulateAnimationFrames(page, hz) {
    await page.evaluateOnNewDocument((rate) => {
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
}

// Collects the hooks' figures for `ms`: every present with the animation frame it went to, and
// every animation frame.
export async function recordFrames(page, ms) {
    await page.evaluate(() => {
        Object.assign(craterPage.stats, { presentMs: [], presentFrames: [], animationFrames: [], busyMs: [],
                                          showMs: [], record: true });
    });
    await sleep(ms);
    return page.evaluate(() => {
        craterPage.stats.record = false;
        return craterPage.stats;
    });
}
