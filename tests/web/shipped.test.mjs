// shipped.test.mjs -- the page `make web` ships plays without the tests' measuring hooks or probe page
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';
import { join } from 'node:path';

import { openPage, pageSession, shippedDir, startRun } from './page_driver.mjs';

const session = pageSession(shippedDir);

it('shows the arena with no measuring hooks in the page and no probe page beside it', async () => {
    const page = await openPage(session);
    try {
        await startRun(page, ['320', '240', '0']);
        // The fighters are drawn: the first frame was shown.
        await page.waitFor(() => {
            const canvas = document.getElementById('screen');
            if (!canvas) return false;
            const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            return bytes.some((v, n) => n % 4 === 0 && v === 255 && bytes[n + 1] === 0 && bytes[n + 2] === 0);
        }, { polling: 50 });
        assert.equal(await page.evaluate(() => typeof craterPage.stats), 'undefined');
    } finally {
        await page.close();
    }
    await assert.rejects(access(join(shippedDir, 'probe')),
                         'the shipped page folder holds the tests\' probe page');
});
