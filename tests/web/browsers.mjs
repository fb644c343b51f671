// browsers.mjs -- one way to drive a tab in Debian's chromium, firefox-esr and WebKit
// A tab the tests drive is the same in every engine:
//   goto(url)                        loads a page and waits for it
//   evaluate(fn, ...args)            runs fn in the page (a promise is awaited) and returns its JSON value
//   waitFor(fn, options, ...args)    polls fn in the page until it returns something truthy, and returns
//                                    it; options: timeout (ms, default 10000), polling (ms, default 20)
//   keyDown(key), keyUp(key), press(key), type(text)   keys by puppeteer's names ('ArrowLeft',
//                                    'KeyJ', 'Enter', 'Control', 'F12'); a held key comes back as repeat
//   click(x, y)                      a left click at a point of the viewport
//   bringToFront(), close()
//   page                             puppeteer's page, for what only puppeteer can do; null in WebKit
// Chromium and Firefox (over WebDriver BiDi) are driven by puppeteer-core. WebKit speaks only classic
// W3C WebDriver: WebKitWebDriver drives its MiniBrowser on an Xvfb of its own.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

class PuppeteerTab {
    constructor(page) {
        this.page = page;
    }

    async goto(url) { await this.page.goto(url); }
    evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }
    async waitFor(fn, { timeout = 10000, polling = 20 } = {}, ...args) {
        const handle = await this.page.waitForFunction(fn, { timeout, polling }, ...args);
        return handle.jsonValue();
    }
    keyDown(key) { return this.page.keyboard.down(key); }
    keyUp(key) { return this.page.keyboard.up(key); }
    press(key) { return this.page.keyboard.press(key); }
    type(text) { return this.page.keyboard.type(text); }
    click(x, y) { return this.page.mouse.click(x, y); }
    bringToFront() { return this.page.bringToFront(); }
    close() { return this.page.close(); }
}

class PuppeteerBrowser {
    constructor(browser) {
        this.browser = browser;
    }

    // viewport: puppeteer's (width, height, deviceScaleFactor, hasTouch, isMobile); window: a window
    // of its own rather than a tab.
    async newTab({ viewport = { width: 1400, height: 900 }, window = false } = {}) {
        const page = await this.browser.newPage(window ? { type: 'window' } : {});
        await page.setViewport(viewport);
        return new PuppeteerTab(page);
    }

    close() { return this.browser.close(); }
}

// WebDriver's codes for the keys the tests press; letters and digits are their own character.
const webDriverKeys = {
    Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Tab: '\uE004', Space: ' ',
    ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
    Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D',
    ...Object.fromEntries(Array.from({ length: 12 }, (_, n) => [`F${n + 1}`, String.fromCharCode(0xE031 + n)])),
};

function webDriverKey(key) {
    if (key in webDriverKeys) return webDriverKeys[key];
    const named = /^(?:Key|Digit)(.)$/.exec(key);
    if (named) return named[1].toLowerCase();
    if (key.length === 1) return key;
    throw new Error(`no WebDriver code for the key ${key}`);
}

class WebDriverTab {
    constructor(browser, handle) {
        Object.assign(this, { browser, handle, page: null });
    }

    // Every command goes to the window that is current: make it this tab's.
    async command(method, path, body) {
        await this.browser.switchTo(this.handle);
        return this.browser.command(method, path, body);
    }

    goto(url) { return this.command('POST', '/url', { url }); }

    evaluate(fn, ...args) {
        return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
    }

    // Polled in the page: one command, however long the wait.
    waitFor(fn, { timeout = 10000, polling = 20 } = {}, ...args) {
        const poll = async (source, args, polling, timeout) => {
            const fn = new Function(`return (${source});`)();
            const end = performance.now() + timeout;
            for (;;) {
                const value = await fn(...args);
                if (value) return value;
                if (performance.now() > end) throw new Error(`waited ${timeout} ms for ${source}`);
                await new Promise((resolve) => setTimeout(resolve, polling));
            }
        };
        return this.evaluate(poll, fn.toString(), args, polling, timeout);
    }

    keys(actions) {
        return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    }
    keyDown(key) { return this.keys([{ type: 'keyDown', value: webDriverKey(key) }]); }
    keyUp(key) { return this.keys([{ type: 'keyUp', value: webDriverKey(key) }]); }
    press(key) { return this.keys(['keyDown', 'keyUp'].map((type) => ({ type, value: webDriverKey(key) }))); }
    type(text) {
        return this.keys([...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]));
    }

    click(x, y) {
        const actions = [
            { type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
            { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
        ];
        return this.command('POST', '/actions', {
            actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
        });
    }

    // Commands go to this tab from now on. With no window manager the focus stays where it is:
    // in the newest window (see newTab).
    bringToFront() { return this.browser.switchTo(this.handle, true); }

    async close() {
        await this.command('DELETE', '/actions');
        await this.command('DELETE', '/window');
        this.browser.current = null;
    }
}

class WebDriverBrowser {
    constructor(base, processes) {
        Object.assign(this, { base, processes, session: null, home: null, current: null, chrome: null });
    }

    // A command that hangs fails in a minute, naming itself, rather than in fetch's five.
    async command(method, path, body) {
        const url = this.base + (this.session ? `/session/${this.session}` : '') + path;
        const response = await fetch(url, {
            method, headers: { 'Content-Type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(60000),
        }).catch((error) => { throw new Error(`WebKit ${method} ${path}: ${error.message}`); });
        const { value } = await response.json();
        if (!response.ok || value?.error) throw new Error(`WebKit ${method} ${path}: ${value?.error}: ${value?.message}`);
        return value;
    }

    async switchTo(handle, always = false) {
        if (handle === this.current && !always) return;
        await this.command('POST', '/window', { handle });
        this.current = handle;
    }

    // The session's first window stays open, blank, while tabs come and go: closing the last
    // window would end the session. Each tab is a window of its own: MiniBrowser shows only the
    // tab chosen in its window, which a WebDriver switch does not choose, and hides the others.
    async newTab({ viewport = { width: 1400, height: 900 } } = {}) {
        const unsupported = ['deviceScaleFactor', 'hasTouch', 'isMobile'].filter((k) => viewport[k]);
        if (unsupported.length) throw new Error(`WebDriver cannot give WebKit a viewport's ${unsupported}`);
        // A command needs a current window: after a tab closed, the first one.
        await this.switchTo(this.current ?? this.home);
        const { handle } = await this.command('POST', '/window/new', { type: 'window' });
        const tab = new WebDriverTab(this, handle);
        await this.switchTo(handle);
        // The window's size is the viewport's and MiniBrowser's own bar above it. With no window
        // manager the focus is in the window under the X pointer, which starts in the middle of
        // the screen: each window is put around it, so the newest has the focus, as a player's would.
        this.chrome ??= await tab.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
        const [width, height] = [viewport.width + this.chrome[0], viewport.height + this.chrome[1]];
        const [x, y] = [screenSize[0] - width, screenSize[1] - height].map((n) => Math.floor(n / 2));
        await this.command('POST', '/window/rect', { x, y, width, height });
        await tab.waitFor(() => document.hasFocus(), { timeout: 5000 });
        return tab;
    }

    async close() {
        try {
            if (this.session) await this.command('DELETE', '');
        } finally {
            for (const child of this.processes.reverse()) child.kill();
        }
    }
}

async function freePort() {
    const probe = createServer().listen(0, '127.0.0.1');
    await once(probe, 'listening');
    const { port } = probe.address();
    probe.close();
    return port;
}

// Room for the largest viewport the tests ask for, with the window's bar.
const screenSize = [2560, 1600];

// A private Xvfb (the first free display, as -displayfd picks it), WebKitWebDriver on a free
// loopback port, and one session of MiniBrowser.
async function launchWebKit() {
    const processes = [];
    const browser = new WebDriverBrowser(null, processes);
    const killAll = () => processes.forEach((child) => child.kill());
    process.once('exit', killAll);
    try {
        const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${screenSize.join('x')}x24`, '-nolisten', 'tcp'],
                           { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
        processes.push(xvfb);
        const [number] = await Promise.race([
            once(xvfb.stdio[3], 'data'),
            once(xvfb, 'exit').then(() => { throw new Error('Xvfb did not start'); }),
        ]);
        const display = `:${String(number).trim()}`;
        const port = await freePort();
        // Xvfb has no GPU: WebKit's compositing would go through software GL, where a canvas that
        // changes every frame was measured at 50-80 ms a frame (17 ms without).
        const env = { ...process.env, DISPLAY: display, WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
        const driver = spawn(process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver', [`--port=${port}`],
                             { env, stdio: 'ignore' });
        processes.push(driver);
        browser.base = `http://127.0.0.1:${port}`;
        for (let tries = 0; ; ++tries) {
            const ready = await browser.command('GET', '/status').then((v) => v.ready, () => false);
            if (ready) break;
            if (tries > 100) throw new Error('WebKitWebDriver did not start');
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const binary = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
        const { sessionId } = await browser.command('POST', '/session', {
            capabilities: {
                alwaysMatch: {
                    browserName: 'MiniBrowser',
                    'webkitgtk:browserOptions': { binary, args: ['--automation'] },
                },
            },
        });
        browser.session = sessionId;
        browser.home = browser.current = await browser.command('GET', '/window');
        return browser;
    } catch (error) {
        killAll();
        throw error;
    }
}

// Which browser the tests run in: CRATERDUEL_BROWSER=chromium (the default), firefox or webkit.
export const browserName = process.env.CRATERDUEL_BROWSER ?? 'chromium';
export const inFirefox = browserName === 'firefox';
export const inWebKit = browserName === 'webkit';

export async function launch(name = browserName) {
    if (name === 'webkit') return launchWebKit();
    if (name === 'firefox') {
        // Over WebDriver BiDi, which puppeteer-core speaks to Firefox without any download.
        return new PuppeteerBrowser(await puppeteer.launch({
            browser: 'firefox',
            executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
            headless: true,
        }));
    }
    return new PuppeteerBrowser(await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        pipe: true,
        args: ['--no-sandbox', '--disable-gpu'],
    }));
}
