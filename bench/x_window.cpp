// x_window.cpp -- the game's window seen from outside, for the probes
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace bench {

Window gameWindow(Display* x, pid_t pid) {
    // Passing True only looks the atom up: until some client has interned _NET_WM_PID it is None,
    // so no window can carry it and 0 returns for the caller's poll to retry.
    const Atom wmPid = XInternAtom(x, "_NET_WM_PID", True);
    if (wmPid == None) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // One 32-bit CARDINAL is asked for; Xlib hands format-32 items back as unsigned long,
        // hence the cast.
        if (XGetWindowProperty(x, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

bool showsAFrame(Display* x, Window w) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, w, &attributes) || attributes.map_state != IsViewable) return false;
    // A single pixel at (8, 8) is read, inside the top-left cell.
    XImage* image = XGetImage(x, w, 8, 8, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    // Only the low 24 colour bits count, so a padding or alpha byte never makes black look lit.
    const bool lit = (XGetPixel(image, 0, 0) & 0xFFFFFFu) != 0;
    XDestroyImage(image);
    return lit;
}

// The fake event is only queued with no delay; callers flush or sync.
void setKey(Display* x, const char* name, bool down) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym(name)), down ? True : False, 0);
}

}  // namespace bench
