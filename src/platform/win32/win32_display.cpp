// win32_display.cpp -- the Windows backend's display: a fixed centred window or an exact full-screen mode
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_system.h"

namespace platform {

namespace {

constexpr const char* windowClass = "CraterDuel";

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* system = reinterpret_cast<Win32System*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!system) return DefWindowProcA(window, message, wParam, lParam);
    return system->handleMessage(window, message, wParam, lParam);
}

std::string lastError(const char* what) {
    return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

std::string Win32System::openDisplay(int width, int height, bool fullScreen) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The game's icon, from the program's resources, for the title bar and the task bar.
    wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
    wc.lpszClassName = windowClass;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return lastError("no window class");
    catchConsoleControl();
    std::string problem = fullScreen ? openFullScreen(width, height) : openWindow(width, height);
    if (!problem.empty()) closeDisplay();
    return problem;
}

std::string Win32System::openWindow(int width, int height) {
    // Close and minimise boxes; no maximise box and no sizing border, so the size stays.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, width, height};
    if (!AdjustWindowRect(&frame, style, FALSE)) return lastError("no window frame");
    frameWidth_ = frame.right - frame.left;
    frameHeight_ = frame.bottom - frame.top;
    // The client area is centred, with each halving truncated; the frame goes around it.
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    if (std::string problem = makeWindow(style, left + frame.left, top + frame.top); !problem.empty())
        return problem;
    // Another size would play another arena than asked for: the size asked for, or no window.
    if (width_ != width || height_ != height)
        return "Windows allowed a client area of only " + sizeText(width_, height_);
    return {};
}

std::string Win32System::openFullScreen(int width, int height) {
    // Exactly the mode asked for, or nothing: no other size, depth or rate is tried.
    if (!setGameMode(width, height)) {
        DEVMODEA desktop{};
        desktop.dmSize = sizeof desktop;
        std::string got = "none";
        if (EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop))
            got = sizeText(int(desktop.dmPelsWidth), int(desktop.dmPelsHeight));
        return "the screen has no " + sizeText(width, height) +
               " mode at 32-bit colour and 60 Hz (its desktop mode is " + got + ")";
    }
    modeChanged_ = true;
    if (GetSystemMetrics(SM_CXSCREEN) != width || GetSystemMetrics(SM_CYSCREEN) != height)
        return "the screen did not switch to " + sizeText(width, height);
    frameWidth_ = width;
    frameHeight_ = height;
    std::string problem = makeWindow(WS_POPUP, 0, 0);
    fullScreen_ = problem.empty();
    return problem;
}

bool Win32System::setGameMode(int width, int height) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(width);
    mode.dmPelsHeight = DWORD(height);
    mode.dmBitsPerPel = 32;
    mode.dmDisplayFrequency = 60;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

// Another program took the focus from the full screen (Alt+Tab, the Windows key, a window of
// its own), or gave it back. A topmost popup in the game's mode would stay over the desktop and
// hide the window the player now types into: the game steps aside, minimised, with the
// desktop's mode back, until it is activated again.
void Win32System::followFocus() {
    if (!fullScreen_ || active_ != steppedAside_) return;
    steppedAside_ = !active_;
    if (steppedAside_) {
        SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
        ChangeDisplaySettingsA(nullptr, 0);
        modeChanged_ = false;
        return;
    }
    if (!setGameMode(width_, height_)) {
        lost_ = "the screen did not switch back to " + sizeText(width_, height_);
        return;
    }
    modeChanged_ = true;
    ShowWindow(window_, SW_RESTORE);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, width_, height_, SWP_SHOWWINDOW);
    // What the screen showed went with the mode; the frames presented while away are all in
    // the frame buffer, which is shown whole.
    showWhole_ = true;
}

std::string Win32System::makeWindow(unsigned long style, int left, int top) {
    const DWORD extra = style == WS_POPUP ? WS_EX_TOPMOST : 0;
    // No title: the window keeps the system's default one.
    // Wine, started right after another run, has been seen to fail now and then with no error
    // given: such a failure gets one more try.
    for (int attempt = 0; attempt < 2 && !window_; ++attempt) {
        SetLastError(0);
        window_ = CreateWindowExA(extra, windowClass, "", style, left, top, frameWidth_, frameHeight_,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), this);
        if (!window_ && GetLastError() != 0) break;
    }
    if (!window_) return lastError("no window");
    // Creating the window cut it down to the desktop before it could say how large it may be;
    // sized again, it answers WM_GETMINMAXINFO itself.
    SetWindowPos(window_, nullptr, left, top, frameWidth_, frameHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window_, &client);
    width_ = client.right;
    height_ = client.bottom;
    if (std::string problem = makeShownFrame(width_, height_); !problem.empty()) return problem;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
    UpdateWindow(window_);
    return {};
}

// Windows keeps a captioned window within the desktop and wide enough for its caption's
// buttons; the window is to have the size asked for, whether larger or smaller.
void Win32System::allowFrameSize(MINMAXINFO& limits) const {
    limits.ptMinTrackSize.x = std::min<LONG>(limits.ptMinTrackSize.x, frameWidth_);
    limits.ptMinTrackSize.y = std::min<LONG>(limits.ptMinTrackSize.y, frameHeight_);
    limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, frameWidth_);
    limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, frameHeight_);
    limits.ptMaxSize.x = std::max<LONG>(limits.ptMaxSize.x, frameWidth_);
    limits.ptMaxSize.y = std::max<LONG>(limits.ptMaxSize.y, frameHeight_);
}

std::string Win32System::makeShownFrame(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: rows in the back buffer's order
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    shownBitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!shownBitmap_) return lastError("no frame buffer");
    shownPixels_ = static_cast<std::uint32_t*>(bits);  // already black
    shownDc_ = CreateCompatibleDC(nullptr);
    if (!shownDc_) return lastError("no frame buffer");
    oldBitmap_ = static_cast<HBITMAP>(SelectObject(shownDc_, shownBitmap_));
    showWhole_ = true;
    return {};
}

void Win32System::closeDisplay() {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    if (shownDc_) {
        SelectObject(shownDc_, oldBitmap_);
        DeleteDC(shownDc_);
    }
    if (shownBitmap_) DeleteObject(shownBitmap_);
    shownDc_ = nullptr;
    shownBitmap_ = nullptr;
    oldBitmap_ = nullptr;
    shownPixels_ = nullptr;
    // The desktop's own mode back, however the run ends.
    if (modeChanged_) ChangeDisplaySettingsA(nullptr, 0);
    modeChanged_ = false;
    fullScreen_ = false;
    steppedAside_ = false;
    active_ = true;
    showWhole_ = true;
}

}  // namespace platform
