// win32_system.h -- the real machine on Windows: C-runtime console, performance counter, a GDI window
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/system.h"
#include "platform/win32/win32_pads.h"

// The Windows handles, declared as windows.h does so that only the backend's sources include it.
struct HWND__;
struct HDC__;
struct HBITMAP__;
struct tagMINMAXINFO;

namespace platform {

// Statuses of the console's own ways to end a run, as 128 + the number stopSignal gives:
// Ctrl+C 130 (SIGINT's number), Ctrl+Break 149 (SIGBREAK's), the console closed 129 (as a
// terminal hanging up is on Linux).
constexpr int ctrlCStop = 2;
constexpr int ctrlBreakStop = 21;
constexpr int consoleClosedStop = 1;

// From then on Ctrl+C, Ctrl+Break and the console closing are requests that stopSignal reports;
// before, they end the program as any console program's. Called when the display opens.
void catchConsoleControl();

// The keys physically down now, whichever program has the keyboard.
std::vector<int> keysPhysicallyDown();

class Win32System final : public System {
public:
    // keysDown: where the keys physically down are read, for keys held through a focus change.
    explicit Win32System(std::function<std::vector<int>()> keysDown = keysPhysicallyDown);
    ~Win32System() override;
    Win32System(const Win32System&) = delete;
    Win32System& operator=(const Win32System&) = delete;

    void prompt(std::string_view text) override;
    std::optional<std::string> readLine() override;
    void writeLine(std::string_view text) override;
    void writeError(std::string_view text) override;

    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;

    std::string openDisplay(int width, int height, bool fullScreen) override;
    int displayWidth() const override { return width_; }
    int displayHeight() const override { return height_; }
    // GDI offers no retrace to wait for: the shell paces every frame.
    bool presentWaitsForRetrace() override { return false; }
    void present(const Canvas& canvas, std::span<const Rect> changed) override;
    void movePointer(int x, int y) override;
    void closeDisplay() override;

    void pumpEvents(Input& input) override;
    int stopSignal() override;
    std::string displayLost() override { return lost_; }

    // The window procedure's way back in; not for the game.
    std::intptr_t handleMessage(HWND__* window, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam);

private:
    std::string openWindow(int width, int height);
    std::string openFullScreen(int width, int height);
    bool setGameMode(int width, int height);
    std::string makeWindow(unsigned long style, int left, int top);
    void allowFrameSize(tagMINMAXINFO& limits) const;
    std::string makeShownFrame(int width, int height);
    void followFocus();
    void paintWhole(HWND__* window);

    std::function<std::vector<int>()> keysDown_;
    std::int64_t counterHz_ = 1;
    std::int64_t counterStart_ = 0;
    bool timerPeriodSet_ = false;
    bool modeChanged_ = false;   // the desktop mode is to be put back
    bool fullScreen_ = false;    // the window is the game's full screen...
    bool steppedAside_ = false;  // ...minimised, in the desktop's mode, while another program has the focus
    bool active_ = true;         // this program has the focus, as WM_ACTIVATEAPP last said
    std::string lost_;           // why the run cannot go on, once it cannot
    int frameWidth_ = 0;         // the whole window, frame and all: maybe larger than the desktop
    int frameHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    HWND__* window_ = nullptr;
    HDC__* shownDc_ = nullptr;          // a memory DC holding the frame last shown...
    HBITMAP__* shownBitmap_ = nullptr;  // ...in this DIB section, top-down, 32 bits a pixel
    HBITMAP__* oldBitmap_ = nullptr;
    std::uint32_t* shownPixels_ = nullptr;
    bool showWhole_ = true;     // the next present shows the whole frame, not what changed
    Input* pumping_ = nullptr;  // the input model while pumpEvents hands messages over
    Win32Pads pads_;
};

}  // namespace platform
