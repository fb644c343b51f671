// page.js -- the page's half of the browser backend: console, canvas, events and animation frames
// Loaded ahead of the compiled game (--pre-js), so web_system.cpp's EM_JS calls find it. The event
// kinds come from craterEventKinds, written from src/platform/web/event_kinds.def.
var craterPage = (function () {
    'use strict';
    const consoleBox = document.getElementById('console');
    const answer = document.getElementById('answer');
    const stage = document.getElementById('stage');
    const again = document.getElementById('again');

    let canvas = null;
    let context = null;
    let image = null;
    let events = [];
    let lineDone = null;
    let newRunDone = null;

    const kinds = craterEventKinds;

    // The console's last unfinished line: the question the answer field is labelled with.
    let openLine = '';

    function write(text, isError) {
        openLine = (openLine + text).split('\n').pop();
        let node = document.createTextNode(text);
        if (isError) {
            const span = document.createElement('span');
            span.className = 'error';
            span.appendChild(node);
            node = span;
        }
        consoleBox.insertBefore(node, answer);
        consoleBox.scrollTop = consoleBox.scrollHeight;
        // A longer console moves the arena down the page.
        if (canvas) showCanvas();
    }

    function askLine(wakeUp) {
        answer.value = '';
        answer.setAttribute('aria-label', openLine.replace(/[\s:]+$/, '') || 'Answer');
        answer.hidden = false;
        answer.focus();
        lineDone = wakeUp;
    }

    answer.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || !lineDone) return;
        e.preventDefault();
        // The run may end inside this handler; this Enter must not also start the next one.
        e.stopPropagation();
        craterPage.line = answer.value;
        answer.hidden = true;
        write(answer.value + '\n', false);
        const wakeUp = lineDone;
        lineDone = null;
        // Woken inside the key's own handler: a full screen asked for now counts as the player's.
        wakeUp();
    });

    function askNewRun(wakeUp) {
        write('The run has ended. Press Enter or New run to start another.\n', false);
        again.hidden = false;
        again.focus();
        newRunDone = wakeUp;
    }

    function startNewRun() {
        if (!newRunDone) return;
        again.hidden = true;
        while (consoleBox.firstChild !== answer) consoleBox.removeChild(consoleBox.firstChild);
        const wakeUp = newRunDone;
        newRunDone = null;
        wakeUp();
    }
    again.addEventListener('click', startNewRun);
    document.addEventListener('keydown', (e) => {
        if (newRunDone && e.key === 'Enter') {
            e.preventDefault();
            startNewRun();
        }
    });

    function openCanvas(width, height) {
        const made = document.createElement('canvas');
        made.id = 'screen';
        made.width = width;
        made.height = height;
        made.style.width = width + 'px';
        made.style.height = height + 'px';
        const ctx = made.getContext('2d', { alpha: false });
        if (!ctx || made.width !== width || made.height !== height) return 0;
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, width, height);
        made.addEventListener('contextmenu', (e) => e.preventDefault());
        made.addEventListener('mousedown', (e) => pointerButton(e, kinds.buttonDown));
        stage.appendChild(made);
        canvas = made;
        context = ctx;
        image = null;
        events = [];
        showCanvas();
        return 1;
    }

    // Arrows and the space bar belong to the game during a run, so the player cannot scroll to
    // the arena: the page brings all of it into view itself. It scrolls as little as it takes,
    // by whole page pixels with one to spare, which leaves room for the nudge onto device pixels.
    function showCanvas() {
        placeCanvas();
        if (document.fullscreenElement === canvas) return;
        const box = canvas.getBoundingClientRect();
        const by = (low, high, room) => {
            if (high > room - 1 && low > 1) return Math.min(Math.ceil(high - room + 1), Math.floor(low));
            return low < 1 ? Math.floor(low - 1) : 0;
        };
        const dx = by(box.left, box.right, document.documentElement.clientWidth);
        const dy = by(box.top, box.bottom, document.documentElement.clientHeight);
        if (dx || dy) window.scrollBy(dx, dy);
        placeCanvas();
    }

    // In the page, an arena larger than the window is shown scaled down to fit it; one that fits
    // stays one canvas pixel to one page pixel. Either way its corner is nudged onto a whole
    // device pixel, so that no edge row is blended and game pixels keep one width at any zoom.
    function placeCanvas() {
        if (!canvas || document.fullscreenElement === canvas) return;
        const ratio = window.devicePixelRatio || 1;
        const side = parseFloat(getComputedStyle(document.body).paddingLeft) || 0;
        // A page pixel to spare below, for the nudge.
        const room = [document.documentElement.clientWidth - 2 * side, document.documentElement.clientHeight - 2];
        const scale = Math.min(1, room[0] / canvas.width, room[1] / canvas.height);
        const shown = (n) => (scale === 1 ? n : Math.max(1, Math.floor(n * scale * ratio)) / ratio);
        canvas.style.width = shown(canvas.width) + 'px';
        canvas.style.height = shown(canvas.height) + 'px';
        canvas.style.transform = '';
        const box = canvas.getBoundingClientRect();
        const nudge = (at) => (Math.round(at * ratio) - at * ratio) / ratio;
        const [dx, dy] = [nudge(box.left), nudge(box.top)];
        if (dx || dy) canvas.style.transform = `translate(${dx}px, ${dy}px)`;
    }
    window.addEventListener('resize', () => { if (canvas) showCanvas(); });
    // Browsers scroll by whole page pixels, not always whole device pixels.
    window.addEventListener('scroll', placeCanvas);

    function enterFullScreen(wakeUp) {
        if (!canvas.requestFullscreen) {
            wakeUp(0);
            return;
        }
        canvas.requestFullscreen({ navigationUI: 'hide' }).then(() => {
            // Without the lock the browser takes Escape to leave the full screen, and the game
            // would never hear the key that ends the run.
            if (navigator.keyboard && navigator.keyboard.lock) {
                navigator.keyboard.lock(['Escape']).catch(() => {});
            }
            wakeUp(1);
        }, () => wakeUp(0));
    }

    function closeCanvas() {
        if (!canvas) return;
        if (document.fullscreenElement === canvas) document.exitFullscreen().catch(() => {});
        canvas.remove();
        canvas = context = image = null;
        events = [];
    }

    // The display's time between animation frames (30, 50, 60, 144 Hz...): the median of the last
    // few, so that one late or missed animation frame does not move it. Gaps of 100 ms or more are
    // a stall or a hidden page, not the display's rate.
    const recentGaps = [];
    let frameGap = 0;
    let lastFrameAt = null;

    // Learns from one more animation frame; returns the time since the one before.
    function learnFrameGap(time) {
        const gap = lastFrameAt === null ? Infinity : time - lastFrameAt;
        lastFrameAt = time;
        if (gap > 0 && gap < 100) {
            recentGaps.push(gap);
            if (recentGaps.length > 7) recentGaps.shift();
            frameGap = [...recentGaps].sort((a, b) => a - b)[recentGaps.length >> 1];
        }
        return gap;
    }

    const gameFrameMs = 1000 / 60;
    // Below this rate the display is slower than the game; above it, the room is for a measured
    // gap's wobble and for browsers that give times in whole milliseconds.
    const slowDisplayGap = 1000 / 55;

    // How many game frames, one every 1/60 s from dueMs, the animation frame at `time` runs: those
    // nearer to it than to the next, at most four, so that a display slower than 60 Hz (50 Hz, or
    // animation frames throttled to 30 a second) plays at full speed; only the last is shown. At 60 Hz
    // and above it is one. After a stall or a hidden page (no animation frame for more than two
    // display frames) the time lost is forgiven, as the desktop forgives a late frame: the game
    // frame is taken as due a quarter of a display frame ago, so that this animation frame runs its
    // usual share and no burst. Until a few gaps are known, it is one.
    function framesDue(dueMs, time, gap) {
        if (recentGaps.length < 5 || frameGap < slowDisplayGap) return 1;
        const from = gap > 2 * frameGap ? time - frameGap / 4 : dueMs;
        return Math.min(4, 1 + Math.floor((time + frameGap / 2 - from) / gameFrameMs));
    }

    // Wakes the game inside the animation frame nearest dueMs, the first one whose time is less
    // than half a display frame short of it, with the number of game frames to run in it (above).
    // Comparing with dueMs alone would leave the game a whole display frame late whenever the
    // display's frames fall just short of the schedule. Only animation frames wake the game, so a
    // hidden page, which gets none, holds it still.
    function waitForFrame(dueMs, wakeUp) {
        requestAnimationFrame(function tick(time) {
            const gap = learnFrameGap(time);
            if (time >= dueMs - frameGap / 2) wakeUp(framesDue(dueMs, time, gap));
            else requestAnimationFrame(tick);
        });
    }

    // Shows `count` rectangles (x, y, width, height at HEAP32[rectIndex...]) of the frame at rgba.
    function show(rgba, rectIndex, count) {
        const bytes = canvas.width * canvas.height * 4;
        // A view on the game's memory, remade only when that memory moved (it grew) or changed.
        if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
            const view = new Uint8ClampedArray(HEAPU8.buffer, rgba, bytes);
            image = new ImageData(view, canvas.width, canvas.height);
        }
        for (let n = rectIndex; n < rectIndex + 4 * count; n += 4) {
            context.putImageData(image, 0, 0, HEAP32[n], HEAP32[n + 1], HEAP32[n + 2], HEAP32[n + 3]);
        }
    }

    // Pointer positions in game pixels, also when the canvas is scaled to fit the page or the
    // full screen (there with bars beside or above it).
    function gamePoint(e) {
        const box = canvas.getBoundingClientRect();
        let sx = box.width / canvas.width, sy = box.height / canvas.height;
        if (document.fullscreenElement === canvas) sx = sy = Math.min(sx, sy);
        const left = box.left + (box.width - canvas.width * sx) / 2;
        const top = box.top + (box.height - canvas.height * sy) / 2;
        return [Math.floor((e.clientX - left) / sx), Math.floor((e.clientY - top) / sy)];
    }

    const buttons = { 0: 1, 1: 3, 2: 2 };
    function pointerButton(e, kind) {
        if (!canvas || !(e.button in buttons)) return;
        const [x, y] = gamePoint(e);
        events.push([kind, buttons[e.button], x, y]);
    }
    window.addEventListener('mouseup', (e) => pointerButton(e, kinds.buttonUp));
    window.addEventListener('mousemove', (e) => {
        if (canvas) events.push([kinds.pointer, ...gamePoint(e)]);
    });

    // Keys belong to the game while it runs, browser shortcuts and function keys excepted; that
    // keeps arrows and the space bar from scrolling the page.
    const functionKey = (e) => e.keyCode >= 112 && e.keyCode <= 123;
    function forGame(e) {
        return canvas && !e.ctrlKey && !e.metaKey && !e.altKey && !functionKey(e);
    }
    document.addEventListener('keydown', (e) => {
        if (!forGame(e)) return;
        e.preventDefault();
        events.push([kinds.keyDown, e.keyCode, e.repeat ? 1 : 0]);
    });
    // A key let go reaches the game whatever modifier is held: one player may hold Ctrl or Alt
    // (AltGr is both on Windows) while the other lets go of a walk or fire key. Only the key-ups
    // the game would have taken anyway are kept from the browser.
    document.addEventListener('keyup', (e) => {
        if (!canvas || functionKey(e)) return;
        if (forGame(e)) e.preventDefault();
        events.push([kinds.keyUp, e.keyCode]);
    });

    // Leaving the tab or the window forgets every held key and uncounted press.
    const focusChanged = () => { if (canvas) events.push([kinds.focus]); };
    window.addEventListener('blur', focusChanged);
    window.addEventListener('focus', focusChanged);
    document.addEventListener('visibilitychange', focusChanged);

    function nextEvent(index) {
        const event = events.shift();
        if (!event) return 0;
        for (let n = 1; n < event.length; ++n) HEAP32[index + n - 1] = event[n];
        return event[0];
    }

    return {
        line: '', write, askLine, askNewRun, openCanvas, enterFullScreen, closeCanvas, waitForFrame, show,
        nextEvent,
    };
})();
