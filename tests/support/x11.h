// Small Xlib helpers for driving the real program under Xvfb: finding its
// window, reading its geometry, moving focus and asking it to close the way
// a window manager does.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace plimtest {

class XSession {
public:
    XSession() : display_(XOpenDisplay(nullptr)) {}
    ~XSession() {
        if (display_) XCloseDisplay(display_);
    }
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    Display *display() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

    // The first mapped top-level window with this exact title, waiting up to
    // `seconds` for it to appear; 0 if none.
    Window WaitForWindow(const std::string &title, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            if (Window w = Find(DefaultRootWindow(display_), title)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return 0;
    }

    // The same, but a window other than `old`: a program that replaces its
    // window (as the switch to and from full screen does) shows under a new
    // id, and the old one may linger a moment or be gone.
    Window WaitForNewWindow(const std::string &title, double seconds, Window old) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            if (Window w = Find(DefaultRootWindow(display_), title, old)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return 0;
    }

    // Xlib's own handler ends the process on any protocol error; a window
    // that goes away while we look at it (BadWindow, BadDrawable, BadMatch
    // from a read of it) is an ordinary event when a program replaces its
    // window, so those are counted instead. Any other error still ends the
    // process as before.
    static void TolerateVanishedWindows() {
        static XErrorHandler previous = nullptr;
        previous = XSetErrorHandler([](Display *display, XErrorEvent *error) -> int {
            if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) {
                ++VanishedErrors();
                return 0;
            }
            return previous ? previous(display, error) : 0;
        });
    }
    static int &VanishedErrors() {
        static int count = 0;
        return count;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry GeometryOf(Window w) {
        Geometry g;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, w, &attributes)) return g;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
        g.width = attributes.width;
        g.height = attributes.height;
        return g;
    }

    // What a window manager sends when the user clicks the close button.
    void RequestClose(Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &event);
        XFlush(display_);
    }

    void Focus(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }

    // A plain window of our own that can take the focus away.
    Window CreateDecoy() {
        Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
        XMapWindow(display_, w);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return w;
    }

private:
    Window Find(Window parent, const std::string &title, Window except = 0) {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char *name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) && name) {
                if (title == name && children[i] != except && XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
            if (!found) found = Find(children[i], title, except);
        }
        if (children) XFree(children);
        return found;
    }

    Display *display_;
};

}  // namespace plimtest
