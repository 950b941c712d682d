#pragma once
// A private X server for the benchmarks that time what a user sees: windows drawn on a
// real display (offscreen draws nothing), with no window manager and no desktop to share.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace bench {

// Started by Start(), stopped with the object. A window is mapped the moment its program asks.
class XServer {
    using Clock = std::chrono::steady_clock;

public:
    ~XServer() {
        if (conn_) xcb_disconnect(conn_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Empty on success, otherwise why not.
    std::string Start() {
        int fds[2];
        if (pipe(fds) != 0) return "pipe failed";
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = 0;
            return "Xvfb could not be started (package xvfb)";
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return "Xvfb did not report its display";
        display_ = ":" + number;
        conn_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(conn_)) return "cannot connect to " + display_;
        // Told of every top-level window mapped or destroyed.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(conn_, xcb_change_window_attributes_checked(conn_, root, XCB_CW_EVENT_MASK, &mask));
        return {};
    }

    const std::string& Display() const { return display_; }

    // Waits for a window to be mapped, at most timeoutMs; 0 when none was.
    xcb_window_t WaitForMap(int timeoutMs) { return waitFor(XCB_MAP_NOTIFY, 0, timeoutMs); }
    // Waits until that window is gone: the server has then handled all its client asked.
    void WaitForDestroy(xcb_window_t window, int timeoutMs) { waitFor(XCB_DESTROY_NOTIFY, window, timeoutMs); }

private:
    xcb_window_t waitFor(uint8_t type, xcb_window_t window, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                const uint8_t got = e->response_type & 0x7f;
                xcb_window_t w = 0;
                if (got == XCB_MAP_NOTIFY) {
                    const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (!m->override_redirect) w = m->window;  // not a popup or tooltip
                } else if (got == XCB_DESTROY_NOTIFY) {
                    w = reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
                }
                std::free(e);
                if (got == type && w != 0 && (window == 0 || w == window)) return w;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(conn_)) return 0;
            pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    pid_t pid_ = 0;
    std::string display_;
    xcb_connection_t* conn_ = nullptr;
};

}  // namespace bench
