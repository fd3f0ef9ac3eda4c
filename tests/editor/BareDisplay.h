#pragma once

#include <dlfcn.h>

#include <cstdlib>

// Prepares a bare X display (Xvfb with no window manager) for windows made by JUCE.
//
// JUCE looks up some window-manager atoms (WM_PROTOCOLS, _NET_WM_STATE, ...) without creating
// them, because on a desktop the window manager has long created them; on a display where no
// client has, the lookup yields None and setting a property of that name is an X error, which
// ends the process. This interns the atoms a desktop's window manager would have and keeps the
// connection open for the life of the process, so the server keeps them.
namespace baredisplay
{

inline void internWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return;

    // Never closed: closing the last connection would let the server reset and forget them.
    static void* display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE",
                              "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE",
                              "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN" })
        internAtom (display, name, 0);

    flush (display);
}

} // namespace baredisplay
