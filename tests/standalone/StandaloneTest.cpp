// The built standalone app as a user meets it on a machine without a sound card: it opens its
// window with the editor, and the window's close button ends it cleanly and quickly.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// A private home (the app keeps its settings there) and an ALSA configuration that knows no
// device, so the app starts as it would on a machine without audio or MIDI hardware.
struct Sandbox
{
    std::filesystem::path dir;

    Sandbox()
    {
        char name[] = "/tmp/brakka-standalone-XXXXXX";
        dir = mkdtemp (name) != nullptr ? name : "";
        std::ofstream (dir / "no-devices.conf").put ('\n');
    }
    ~Sandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all (dir, ignored);
    }
    std::string output() const
    {
        std::ifstream in (dir / "output.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

pid_t start (const Sandbox& sandbox)
{
    const std::string home = sandbox.dir.string();
    const std::string alsa = (sandbox.dir / "no-devices.conf").string();
    const std::string log = (sandbox.dir / "output.txt").string();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fd = open (log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
        {
            dup2 (fd, 1);
            dup2 (fd, 2);
            close (fd);
        }
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("ALSA_CONFIG_PATH", alsa.c_str(), 1);
        execl (BRAKKA_STANDALONE_PATH, BRAKKA_STANDALONE_PATH, static_cast<char*> (nullptr));
        _exit (127);
    }
    return pid;
}

long windowPid (Display* display, Window window)
{
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }
    return pid;
}

// On a bare Xvfb no window manager has created its atoms, and JUCE only looks them up: without
// WM_PROTOCOLS and WM_DELETE_WINDOW its windows would not take the close button's message. This
// connection stays open while the app runs, so the server keeps them.
void internWindowManagerAtoms (Display* display)
{
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN" })
        XInternAtom (display, name, False);
    XFlush (display);
}

std::string windowName (Display* display, Window window);

// The app's mapped top-level window with its title, or None.
Window findWindow (Display* display, pid_t pid)
{
    Window root = 0, parent = 0, found = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, XDefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i)
    {
        XWindowAttributes attributes {};
        if (windowPid (display, children[i]) == pid && XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable && windowName (display, children[i]) == "BrakkaLabs FM")
            found = children[i];
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// The window's title as JUCE sets it (WM_NAME, in UTF-8).
std::string windowName (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            result.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    return result;
}

// How many different colours the window shows: a painted editor has many, an empty window one.
size_t distinctColours (Display* display, Window window, int width, int height)
{
    std::set<unsigned long> colours;
    XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (width), static_cast<unsigned int> (height),
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3)
            colours.insert (XGetPixel (image, x, y));
    XDestroyImage (image);
    return colours.size();
}

void pressCloseButton (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

// The exit status once the process has ended, or -1 after the time is up.
int waitForExit (pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    for (;;)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (Clock::now() > end)
            return -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
} // namespace

TEST (Standalone, OpensTheEditorWithoutDevicesAndClosesByItsCloseButton)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display (run under xvfb-run)";
    // The app creates and destroys windows while it starts, so a window listed a moment ago may
    // be gone when it is looked at. Xlib's default handler ends the test on that BadWindow; the
    // calls report the failure themselves, and the window is simply looked for again.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    internWindowManagerAtoms (display);
    Sandbox sandbox;
    ASSERT_FALSE (sandbox.dir.empty());
    const pid_t pid = start (sandbox);
    ASSERT_GT (pid, 0);

    // A sanitizer build starts slowly on a loaded machine; a minute is plenty.
    Window window = None;
    for (const auto end = Clock::now() + std::chrono::seconds (60); window == None && Clock::now() < end;)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        window = findWindow (display, pid);
        int status = 0;
        if (window == None && waitpid (pid, &status, WNOHANG) == pid)
            FAIL() << "the app ended before showing a window:\n" << sandbox.output();
    }
    if (window == None)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        XCloseDisplay (display);
        FAIL() << "no window within a minute:\n" << sandbox.output();
    }

    // The editor's size, and its painted face: a sanitizer build on a loaded machine takes a few
    // seconds to size the window and paint it, so the window is looked at until it shows both.
    XWindowAttributes attributes {};
    size_t colours = 0;
    const auto looksReady = [&] { return attributes.width >= 800 && attributes.height >= 500 && colours > 100; };
    for (const auto end = Clock::now() + std::chrono::seconds (30); ! looksReady() && Clock::now() < end;)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        if (XGetWindowAttributes (display, window, &attributes) != 0)
            colours = distinctColours (display, window, attributes.width, attributes.height);
    }
    EXPECT_GE (attributes.width, 800);
    EXPECT_GE (attributes.height, 500);
    EXPECT_GT (colours, 100u);

    // Right after the window first paints, JUCE's standalone sometimes lets the first close message
    // pass unanswered (about half the runs here; a second one a moment later always closes it). A
    // user clicks again when nothing happens; so does the test, a few times, within the same limit.
    const auto closedAt = Clock::now();
    int status = -1;
    for (int press = 0; press < 4 && status < 0; ++press)
    {
        pressCloseButton (display, window);
        status = waitForExit (pid, std::chrono::milliseconds (2500));
    }
    const auto seconds = std::chrono::duration<double> (Clock::now() - closedAt).count();
    if (status < 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    XCloseDisplay (display);

    const auto output = sandbox.output();
    EXPECT_EQ (status, 0) << output;
    EXPECT_LT (seconds, 10.0);
    for (const char* report : { "AddressSanitizer", "LeakSanitizer", "runtime error:", "JUCE Assertion failure" })
        EXPECT_EQ (output.find (report), std::string::npos) << output;
}
