// The game in its real window, played with real key presses (XTest) on the X server that
// DISPLAY names (bench/run.sh starts a private one):
//
//   - CPU of the whole gravewick process at the introduction, at the prompt with the
//     countdown running, in the help screen and at the closing prompt;
//   - key press to the window showing the letter at the prompt, read back from the
//     window's pixels;
//   - resident memory after a walkthrough to an ending.
//
// The window is found by its title and moved onto the screen; what it shows is told from
// the pixels of single character cells, a cell being drawn when any pixel is lit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/game_screen.h"
#include "bench/memory_figures.h"

extern char** environ;

namespace {

constexpr int SAMPLES = 150;
constexpr int MEASURE_SECONDS = 10;
constexpr int SETTLE_MS = 1500;
constexpr int WAIT_LIMIT_MS = 20000;

void sleep_ms(int ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// Where the game writes its memory report.
const std::string& report_path() {
    static const std::string path = "/tmp/gravewick-memory-" + std::to_string(getpid());
    return path;
}

[[noreturn]] void fail(const char* what, pid_t game) {
    std::fprintf(stderr, "game_window_bench: %s\n", what);
    if (game > 0) kill(game, SIGKILL);
    std::exit(1);
}

class GameWindow {
public:
    explicit GameWindow(pid_t game) : game_(game), display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) fail("no X display", game_);
        const int64_t give_up = now_us() + WAIT_LIMIT_MS * 1000LL;
        while ((window_ = find("Untitled")) == 0) {
            if (now_us() > give_up) fail("no window titled Untitled", game_);
            sleep_ms(20);
        }
        // Without a window manager the window starts partly off the screen.
        XMoveWindow(display_, window_, 0, 0);
        XSync(display_, False);
    }
    ~GameWindow() { XCloseDisplay(display_); }

    // Whether the cell at row, column shows anything now.
    bool drawn(int32_t row, int32_t column) {
        XImage* image =
            XGetImage(display_, window_, (column - 1) * CELL_WIDTH, (row - 1) * CELL_HEIGHT,
                      CELL_WIDTH, CELL_HEIGHT, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        const bool lit = cell_drawn(
            [&](int32_t x, int32_t y) {
                return static_cast<uint32_t>(
                    XGetPixel(image, x - (column - 1) * CELL_WIDTH, y - (row - 1) * CELL_HEIGHT));
            },
            row, column);
        XDestroyImage(image);
        return lit;
    }

    void wait_for(int32_t row, int32_t column, bool shown, const char* what) {
        const int64_t give_up = now_us() + WAIT_LIMIT_MS * 1000LL;
        while (drawn(row, column) != shown) {
            if (now_us() > give_up) fail(what, game_);
            sleep_ms(2);
        }
    }

    // Presses and releases the key of keysym_name as real input.
    void press(const char* keysym_name) {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
    }

    // Waits for the typing loop of a freshly drawn main screen: the prompt is empty after
    // the page was cleared, and the countdown comes with the loop's first pass.
    void wait_for_prompt(const char* what) {
        wait_for(ROOM_1_PROMPT_ROW, FIRST_TYPED_COLUMN, false, what);
        wait_for(COUNTDOWN_ROW, COUNTDOWN_COLON_COLUMN, true, what);
    }

    void type(const std::string& text) {
        for (const char c : text) {
            const std::string name = c == ' ' ? "space" : c == '\r' ? "Return" : std::string(1, c);
            press(name.c_str());
            sleep_ms(60);
        }
    }

private:
    Window find(const char* title) {
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                       &count) == 0) {
            return 0;
        }
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                if (std::string(name) == title) found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    pid_t game_;
    Display* display_;
    Window window_ = 0;
};

void report_cpu(pid_t game, const char* where, const char* target) {
    sleep_ms(SETTLE_MS);
    const double before = process_cpu_seconds(game);
    const int64_t start = now_us();
    sleep_ms(MEASURE_SECONDS * 1000);
    const double seconds = static_cast<double>(now_us() - start) / 1e6;
    const double percent = 100.0 * (process_cpu_seconds(game) - before) / seconds;
    std::printf("CPU of the whole process %-34s %5.2f %% of a core (%s)\n", where, percent, target);
    std::fflush(stdout);
}

// The whole process's memory and, from the report the game wrote at its closing prompt,
// what the runtime owns of it; the rest is the window system's and the GL driver's.
void report_memory(pid_t game) {
    print_memory("window: memory after the walkthrough", process_memory(game),
                 read_memory_report(report_path()),
                 "the window system, the GL driver, the C "
                 "and C++ libraries, thread stacks");
    unlink(report_path().c_str());
}

void measure_latency(GameWindow& window) {
    const std::vector<double> latencies_ms = letter_latencies_ms(
        SAMPLES, 9, [&window](char letter) { window.press(std::string(1, letter).c_str()); },
        [&window](int32_t column) {
            window.wait_for(ROOM_1_PROMPT_ROW, column, true, "a typed letter");
        },
        [&window] {
            window.press("Return");
            window.wait_for_prompt("an empty prompt");
        });
    // The letters typed since the last Enter go as one more command that matches nothing.
    window.press("Return");
    window.wait_for_prompt("an empty prompt");
    print_letter_latencies("Xvfb: key press to the window showing the letter", latencies_ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "game_window_bench needs an X display (bench/run.sh starts one)\n");
        return 1;
    }
    const char* binary = argc > 1 ? argv[1] : GRAVEWICK_BINARY;
    char* game_argv[] = {const_cast<char*>(binary), nullptr};
    setenv("GRAVEWICK_MEMORY_REPORT", report_path().c_str(), 1);
    pid_t game = 0;
    if (posix_spawn(&game, binary, nullptr, nullptr, game_argv, environ) != 0)
        fail("cannot start gravewick", 0);

    GameWindow window(game);
    window.wait_for(INTRODUCTION_ROW, 1, true, "the introduction");
    report_cpu(game, "at the introduction:", "target: 3 % or less");
    window.press("space");
    window.wait_for(COUNTDOWN_ROW, COUNTDOWN_COLON_COLUMN, true, "the countdown");
    report_cpu(game, "at the prompt, countdown running:", "reported");
    measure_latency(window);

    window.type("help\r");
    window.wait_for(HELP_ROW, 1, true, "the help screen");
    report_cpu(game, "in the help screen:", "target: 3 % or less");
    window.press("space");
    sleep_ms(300);
    window.press("space");
    window.wait_for_prompt("the main screen after help");

    // A command of one letter takes four passes of the typing loop; the next one is typed
    // well after the main screen of the next room has come.
    for (const char* move : {"e", "s", "w", "w", "s", "s", "e", "n"}) {
        window.type(std::string(move) + "\r");
        sleep_ms(500);
    }
    window.type("let her live\r");
    window.wait_for(CLOSING_ROW, 1, true, "the closing prompt");
    report_cpu(game, "at the closing prompt:", "target: 3 % or less");
    report_memory(game);

    window.press("space");
    int status = 0;
    waitpid(game, &status, 0);
    std::printf("exit code after the closing prompt: %d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
