/* Loaded into the recorder's Wine process with LD_PRELOAD: each time a window
 * is flashed, a line "flash" is added to the file "flashes" beside this
 * library. Wine's X11 driver flashes a window by asking the window manager
 * to mark it as demanding attention: a _NET_WM_STATE message, sent to the
 * root window, that adds _NET_WM_STATE_DEMANDS_ATTENTION. The test display
 * has no window manager, so only this library sees it. Xlib's types are
 * spelled out here, as the protocol fixes them, so that no X development
 * files are needed. */
#include "preload.h"

#include <stdio.h>
#include <string.h>

typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long Atom;
typedef int Bool;

enum { CLIENT_MESSAGE = 33, NET_WM_STATE_ADD = 1 };

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union {
        char b[20];
        short s[10];
        long l[5];
    } data;
} XClientMessageEvent;

typedef union {
    int type;
    XClientMessageEvent xclient;
    long pad[24];
} XEvent;

static void* Real(const char* name) {
    return Private("libX11.so.6", name);
}

/* An atom the X server already knows, or 0. */
static Atom Named(Display* display, const char* name) {
    Atom (*intern)(Display*, const char*, Bool) = Real("XInternAtom");
    return intern ? intern(display, name, 1) : 0;
}

static int DemandsAttention(Display* display, const XEvent* event) {
    if (event->type != CLIENT_MESSAGE || event->xclient.format != 32 ||
        event->xclient.data.l[0] != NET_WM_STATE_ADD) {
        return 0;
    }
    const Atom state = Named(display, "_NET_WM_STATE");
    const Atom attention = Named(display, "_NET_WM_STATE_DEMANDS_ATTENTION");
    return state != 0 && attention != 0 && event->xclient.message_type == state &&
           ((Atom)event->xclient.data.l[1] == attention ||
            (Atom)event->xclient.data.l[2] == attention);
}

int XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
    int (*next)(Display*, Window, Bool, long, XEvent*) = Real("XSendEvent");
    if (DemandsAttention(display, event)) {
        char path[4096];
        const char* name = BesideLibrary("flashes", path, sizeof path);
        FILE* flashes = name[0] ? fopen(name, "a") : NULL;
        if (flashes) {
            fputs("flash\n", flashes);
            fclose(flashes);
        }
    }
    return next ? next(display, window, propagate, mask, event) : 0;
}
