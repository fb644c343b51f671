// win32_system.cpp -- the Windows backend's console, clock, console control events, input and presenting
#include "platform/win32/win32_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/console.h"
#include "platform/input.h"

namespace platform {

namespace {

std::atomic<int> caughtStop{0};

// Runs on a thread of its own that the console starts. The main loop sees the request at its
// next frame, closes the display and returns the status.
BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: caughtStop = ctrlCStop; return TRUE;
        case CTRL_BREAK_EVENT: caughtStop = ctrlBreakStop; return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Returning would end the process at once, with the full-screen mode still set.
            // Waiting instead lets the run end itself; Windows gives it five seconds.
            caughtStop = consoleClosedStop;
            Sleep(INFINITE);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

std::vector<int> keysPhysicallyDown() {
    std::vector<int> down;
    for (int key = 1; key < Input::keyCount; ++key)
        if (GetAsyncKeyState(key) & 0x8000) down.push_back(key);
    return down;
}

Win32System::Win32System(std::function<std::vector<int>()> keysDown) : keysDown_(std::move(keysDown)) {
    // Answers are read as on Linux, carriage returns and all dropped by the line reader; the
    // game's own lines keep text mode, so each ends in CR LF as a Windows console expects.
    _setmode(_fileno(stdin), _O_BINARY);
    LARGE_INTEGER hz{}, now{};
    QueryPerformanceFrequency(&hz);
    QueryPerformanceCounter(&now);
    counterHz_ = hz.QuadPart > 0 ? hz.QuadPart : 1;
    counterStart_ = now.QuadPart;
    // Sleep(1) otherwise lasts up to a 15.6 ms tick: the frame schedule needs the 1 ms timer.
    timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    // A window's pixels are the screen's, whatever scaling the desktop uses.
    SetProcessDPIAware();
}

Win32System::~Win32System() {
    closeDisplay();
    if (timerPeriodSet_) timeEndPeriod(1);
}

void Win32System::prompt(std::string_view text) { writeFlushed(stdout, text); }
std::optional<std::string> Win32System::readLine() { return platform::readLine(stdin); }
void Win32System::writeLine(std::string_view text) { writeLineFlushed(stdout, text); }
void Win32System::writeError(std::string_view text) { writeFlushed(stderr, text); }

std::uint32_t Win32System::nowMs() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::int64_t ticks = now.QuadPart - counterStart_;
    // Whole seconds and the rest apart, so the product cannot overflow in any run's length.
    const std::int64_t ms = ticks / counterHz_ * 1000 + ticks % counterHz_ * 1000 / counterHz_;
    return std::uint32_t(ms);
}

void Win32System::sleepMs(std::uint32_t ms) { Sleep(ms); }

void Win32System::present(const Canvas& canvas, std::span<const Rect> changed) {
    if (!window_ || !shownPixels_) return;
    const int w = std::min(canvas.width(), width_);
    const int h = std::min(canvas.height(), height_);
    HDC dc = GetDC(window_);
    const auto show = [&](int x, int y, int rw, int rh) {
        // Clipped to the buffer: a rectangle reaching past it shows only what is there.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + rw, w), y1 = std::min(y + rh, h);
        if (x0 >= x1 || y0 >= y1) return;
        for (int row = y0; row < y1; ++row) {
            const Pixel* from = canvas.data() + std::size_t(row) * std::size_t(canvas.width()) + x0;
            std::copy(from, from + (x1 - x0), shownPixels_ + std::size_t(row) * std::size_t(width_) + x0);
        }
        BitBlt(dc, x0, y0, x1 - x0, y1 - y0, shownDc_, x0, y0, SRCCOPY);
    };
    if (showWhole_) {
        show(0, 0, w, h);
    } else {
        for (const Rect& r : changed) show(r.x, r.y, r.width, r.height);
    }
    ReleaseDC(window_, dc);
    showWhole_ = false;
}

void Win32System::paintWhole(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    // The frame last shown is kept whole in the DIB section: repainting needs nothing new.
    if (shownDc_) BitBlt(dc, 0, 0, width_, height_, shownDc_, 0, 0, SRCCOPY);
    EndPaint(window, &paint);
}

void Win32System::movePointer(int x, int y) {
    if (!window_) return;
    POINT p{x, y};
    ClientToScreen(window_, &p);
    SetCursorPos(p.x, p.y);
}

void Win32System::pumpEvents(Input& input) {
    pumping_ = &input;
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    pumping_ = nullptr;
    // A key held through a focus change may be let go while another program has the keyboard.
    if (input.hasStaleKeys()) input.keepStale(keysDown_());
    // The pads as late as the keys, and only while the game's window is the one played.
    pads_.read(input, nowMs(), window_ && GetForegroundWindow() == window_);
    if (const std::string notices = input.takePadNotices(); !notices.empty()) writeError(notices);
    // Not while a message is handled: Wine, still busy with the X event behind it, would not
    // pass the window's new place in the stack on to the window manager.
    followFocus();
}

std::intptr_t Win32System::handleMessage(HWND window, unsigned message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
    const auto x = int(short(LOWORD(lParam)));
    const auto y = int(short(HIWORD(lParam)));
    Input* input = pumping_;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Alt and F10 come as system keys. Not passed on: the window menu they would open
            // stops the game, and Alt+F4's close request would be ignored anyway.
            if (input) {
                const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
                const bool repeat = down && (lParam & (1 << 30)) != 0;
                input->keyEvent(int(wParam & 0xff), down, repeat);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: {
            const bool down =
                message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
            // While a button is held the pointer's movements keep coming past the window's edge,
            // as X gives them: a drag out reads where the pointer went.
            if (down) SetCapture(window);
            else if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) ReleaseCapture();
            if (input) {
                const int button = message <= WM_LBUTTONUP   ? mouseLeft
                                   : message <= WM_RBUTTONUP ? mouseRight
                                                             : mouseMiddle;
                input->pointerMoved(x, y);
                input->buttonEvent(button, down);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (input) input->pointerMoved(x, y);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (input) input->focusChanged(keysDown_());
            pads_.focusMoved();
            return 0;
        case WM_ACTIVATEAPP: active_ = wParam != 0; return 0;
        case WM_GETMINMAXINFO: allowFrameSize(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
        case WM_PAINT: paintWhole(window); return 0;
        case WM_CLOSE: return 0;  // the close box and Alt+F4: only Escape ends the game
        case WM_SYSCOMMAND:
            if ((wParam & 0xfff0) == SC_KEYMENU || (wParam & 0xfff0) == SC_MAXIMIZE) return 0;
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Win32System::stopSignal() { return caughtStop.load(); }

void catchConsoleControl() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

}  // namespace platform
