// x_input.cpp -- the keyboard, pointer, focus and close requests a player or a window manager would send
#include "x_server.h"

#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace e2e {

// The keysym name is turned into a keycode through the server's current keyboard mapping; 0 means
// no key produces it, and the call throws rather than send nothing. XSync makes the press reach
// the server before returning, so a caller's sleep counts from the press.
void XServer::keyDown(const char* keysymName) {
    KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysymName));
    if (code == 0) throw std::invalid_argument(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XSync(dpy_, False);
}

void XServer::keyUp(const char* keysymName) {
    KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysymName));
    if (code == 0) throw std::invalid_argument(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XSync(dpy_, False);
}

// If keyDown throws, nothing is held and no release is sent.
void XServer::holdKey(const char* keysymName, milliseconds duration) {
    keyDown(keysymName);
    std::this_thread::sleep_for(duration);
    keyUp(keysymName);
}

// XTest motion is absolute, in root coordinates of the default screen.
void XServer::movePointer(int rootX, int rootY) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rootX, rootY, CurrentTime);
    XSync(dpy_, False);
}

// Window coordinates become root coordinates through clientRect; for the root window itself the
// offset is 0,0, so x and y are used as they are. Press and release are each synced, 30 ms apart.
void XServer::click(Window w, int x, int y, unsigned button) {
    auto r = clientRect(w);
    if (!r) throw std::runtime_error("click: window is gone");
    movePointer(r->x + x, r->y + y);
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    XSync(dpy_, False);
    std::this_thread::sleep_for(milliseconds(30));
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    XSync(dpy_, False);
}

void XServer::drag(Window w, Point from, Point to, milliseconds beforeMove, milliseconds beforeRelease,
                   unsigned button) {
    auto r = clientRect(w);
    if (!r) throw std::runtime_error("drag: window is gone");
    movePointer(r->x + from.x, r->y + from.y);
    // Hover first, as a hand does: the press then comes frames after the pointer arrived.
    std::this_thread::sleep_for(milliseconds(50));
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    // Without a round trip here both requests leave in one flush.
    if (beforeMove.count() > 0) {
        XSync(dpy_, False);
        std::this_thread::sleep_for(beforeMove);
    }
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), r->x + to.x, r->y + to.y, CurrentTime);
    XSync(dpy_, False);
    std::this_thread::sleep_for(beforeRelease);
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    XSync(dpy_, False);
}

// Always uses button 1; the 50 ms hover comes before the press, and only the final XSync sends the
// four events.
void XServer::clickThenLeaveAndReturn(Window w, int x, int y, Point outside) {
    auto r = clientRect(w);
    if (!r) throw std::runtime_error("click: window is gone");
    movePointer(r->x + x, r->y + y);
    std::this_thread::sleep_for(milliseconds(50));
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), outside.x, outside.y, CurrentTime);
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), r->x + x, r->y + y, CurrentTime);
    XSync(dpy_, False);
}

// Only the root-relative position is kept; the child window and the button mask are discarded.
Point XServer::pointer() {
    Window rootRet = 0, child = 0;
    Point onRoot, inChild;
    unsigned mask = 0;
    XQueryPointer(dpy_, root(), &rootRet, &child, &onRoot.x, &onRoot.y, &inChild.x, &inChild.y, &mask);
    return onRoot;
}

// An ICCCM WM_PROTOCOLS message carrying WM_DELETE_WINDOW; with an empty event mask it goes to the
// window's owning client.
void XServer::requestClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XSync(dpy_, False);
}

Window XServer::focused() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &w, &revert);
    return w;
}

// Sets the focus again on each try, because it can be taken away or refused while the window is
// not yet viewable; such errors are swallowed by the handler installed in the constructor. It
// checks at least once, even with a zero deadline.
bool XServer::focus(Window w, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
        XSync(dpy_, False);
        if (focused() == w) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
}

// Only one xterm is spawned per server; a later call reuses it and just waits for its window.
// Running sleep keeps it open for ten minutes.
std::optional<Window> XServer::startXterm(milliseconds deadline) {
    if (xterm_ < 0) {
        SpawnRequest request;
        request.argv = {"xterm", "-geometry", "40x10+0+0", "-e", "sleep", "600"};
        request.env = environmentWith({{"DISPLAY", name_}});
        xterm_ = spawn(request);
    }
    return waitForWindowOf(xterm_, deadline);
}

}  // namespace e2e
