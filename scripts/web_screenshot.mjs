// web_screenshot.mjs -- remakes docs/web_screenshot.png from the real page in headless chromium: the
// console, a duel in progress and the controls beside it, as much as the window shows.
//   node scripts/web_screenshot.mjs [out.png [WIDTHxHEIGHT]]    (after `make web-hooks` and
//   `npm install --no-package-lock`; CRATERDUEL_BROWSER=firefox takes it in Firefox)
import { click, launch, openGame, serve, sleep } from '../tests/web/page_driver.mjs';

const out = process.argv[2] ?? new URL('../docs/web_screenshot.png', import.meta.url).pathname;
const [width, height] = (process.argv[3] ?? '1260x860').split('x').map(Number);
const site = await serve();
const browser = await launch();
try {
    const page = await openGame({ site, browser }, { answers: ['800', '600', '0'], viewport: { width, height } });
    // A few craters along the middle so the shots have somewhere to go.
    for (const x of [200, 300, 420, 520, 600]) {
        await click(page, x, 300);
        await sleep(50);
    }
    // Walk the fighters towards each other a little and let them fire.
    await page.keyDown('ArrowLeft');
    await page.keyDown('KeyH');
    await sleep(400);
    await page.keyUp('ArrowLeft');
    await page.keyUp('KeyH');
    await page.keyDown('KeyJ');
    await page.keyDown('KeyD');
    await sleep(900);
    await page.page.screenshot({ path: out });
    await page.keyUp('KeyJ');
    await page.keyUp('KeyD');
    console.log(`wrote ${out}`);
} finally {
    await browser.close();
    site.server.close();
}
