// hooks.js -- the page's measuring hooks: linked into the build the tests and the bench load, never
// into the page `make web` ships. They wrap craterPage's calls and add craterPage.stats.
(function () {
    'use strict';
    // `record` starts collecting the lists.
    const stats = {
        record: false,
        presentMs: [],      // performance.now() at every present
        presentFrames: [],  // for every present, the time stamp of the animation frame it went to
        animationFrames: [], // the time stamp of every animation frame
        waits: [],          // every wait for a game frame's time: [due time, animation frame woken in, game frames it runs]
        gameEvents: [],     // every event handed to the game: [kind, ...values]
        fighterRow: null,   // a canvas row to read the red fighter's x on at every present, into:
        fighterX: [],       // [animation frame presented in, middle of the red on fighterRow or null]
        busyMs: [],         // main-thread time from the game waking to its next wait: frame + present
        showMs: [],         // of that, the page's putImageData
        enterMs: null,      // Enter on the last answer of a run
        firstPresentMs: null,
        firstPaintMs: null,
        answers: 0,
    };
    craterPage.stats = stats;

    // The animation frame running now: from the start of each of its callbacks (and the promise
    // jobs after them, where the game runs) until the next task, which comes after it.
    let frameTime = null;
    const afterFrame = new MessageChannel();
    afterFrame.port1.onmessage = () => { frameTime = null; };
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => request((time) => {
        frameTime = time;
        afterFrame.port2.postMessage(null);
        callback(time);
    });

    let wokeAt = null;
    const waitForFrame = craterPage.waitForFrame;
    craterPage.waitForFrame = (dueMs, wakeUp) => {
        if (wokeAt !== null && stats.record) stats.busyMs.push(performance.now() - wokeAt);
        waitForFrame(dueMs, (frames) => {
            wokeAt = performance.now();
            if (stats.record) stats.waits.push([dueMs, frameTime, frames]);
            wakeUp(frames);
        });
    };

    const nextEvent = craterPage.nextEvent;
    craterPage.nextEvent = (index) => {
        const kind = nextEvent(index);
        if (kind && stats.record) stats.gameEvents.push([kind, HEAP32[index], HEAP32[index + 1], HEAP32[index + 2]]);
        return kind;
    };

    const show = craterPage.show;
    craterPage.show = (...args) => {
        const start = performance.now();
        show(...args);
        const now = performance.now();
        if (stats.record) {
            stats.showMs.push(now - start);
            stats.presentMs.push(now);
            stats.presentFrames.push(frameTime);
            if (stats.fighterRow !== null) stats.fighterX.push([frameTime, redOn(stats.fighterRow)]);
        }
        if (stats.firstPresentMs === null && stats.enterMs !== null) {
            stats.firstPresentMs = now;
            // Presented inside an animation frame, it is painted as that one ends; otherwise by the next.
            if (frameTime !== null) stats.firstPaintMs = now;
            else requestAnimationFrame(() => { stats.firstPaintMs = performance.now(); });
        }
    };

    function redOn(row) {
        const canvas = document.getElementById('screen');
        const bytes = canvas.getContext('2d').getImageData(0, row, canvas.width, 1).data;
        let first = -1, last = -1;
        for (let x = 0; x < canvas.width; ++x) {
            if (bytes[4 * x] !== 255 || bytes[4 * x + 1] !== 0 || bytes[4 * x + 2] !== 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        return first < 0 ? null : (first + last) / 2;
    }

    requestAnimationFrame(function count(time) {
        if (stats.record) stats.animationFrames.push(time);
        requestAnimationFrame(count);
    });

    // Seen before the page's own handler, which may end the run.
    const answer = document.getElementById('answer');
    answer.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || answer.hidden) return;
        stats.answers += 1;
        if (stats.answers % 3 === 0) {
            stats.enterMs = performance.now();
            stats.firstPresentMs = stats.firstPaintMs = null;
        }
    }, true);
})();
