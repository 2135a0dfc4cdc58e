// POSIX backend of the child processes: /bin/sh as the command interpreter, posix_spawn
// for every start, waitpid for the ends, and /proc for the processes a child started.
//
// A command whose first word names a program and whose parameters hold nothing the
// interpreter would read differently (quotes, redirection, pipes, variables, wildcards)
// starts that program directly, its parameters split at blanks; any other command goes to
// "/bin/sh -c", where built-ins, pipes, redirection and quoting work. A detached child is
// started by a short-lived interpreter that puts it in the background and ends at once,
// so the child belongs to the system's reaper, never a zombie of this process.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/platform/process.h"
#include "runtime/platform/shell.h"

namespace {

constexpr const char* INTERPRETER = "/bin/sh";
constexpr const char* NULL_DEVICE = "/dev/null";
// Where a program is looked for when the environment names no search path.
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";
// Characters that make the interpreter read a command other than as blank-separated words.
constexpr const char* INTERPRETER_CHARACTERS = "|&;<>()$`\\\"'*?[]#~={}!\n\t";
// Runs "$@" in the background with the interpreter's own standard input (which a
// background command would otherwise trade for the null device; the null device when it
// has none), then ends.
constexpr const char* DETACH_SCRIPT =
    "if [ -e /dev/stdin ]; then exec 9<&0; else exec 9</dev/null; fi; "
    "\"$@\" 0<&9 9<&- & exit 0";

bool is_program(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The program word names: itself when it holds a slash, else the first match along the
// search path; empty when there is none.
std::string program_path(const std::string& word) {
    if (word.empty()) return {};
    if (word.find('/') != std::string::npos) return is_program(word) ? word : std::string{};
    const char* search = std::getenv("PATH");
    std::string directories = search != nullptr && *search != '\0' ? search : DEFAULT_SEARCH_PATH;
    size_t start = 0;
    for (;;) {
        const size_t end = directories.find(':', start);
        std::string candidate = directories.substr(start, end - start);
        if (candidate.empty()) candidate.push_back('.');
        candidate.push_back('/');
        candidate.append(word);
        if (is_program(candidate)) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// The blank-separated words of text.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) return words;
        const size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end - at));
        if (end == std::string::npos) return words;
        at = end;
    }
}

// The arguments that run command: a program it names with its parameters, or the
// interpreter with "-c"; empty when neither is possible.
std::vector<std::string> arguments_for(const std::string& command, bool interpreter) {
    // The whole command as one program (a path that holds blanks, unquoted).
    std::string whole = program_path(command);
    if (!whole.empty() && command.find(' ') != std::string::npos) return {whole};
    // The first word, which ends at the first blank outside double quotes.
    bool quoted = false;
    size_t split = std::string::npos;
    for (size_t i = 0; i < command.size() && split == std::string::npos; ++i) {
        if (command[i] == '"') quoted = !quoted;
        if (command[i] == ' ' && !quoted) split = i;
    }
    std::string word = command.substr(0, split);
    const std::string parameters = split == std::string::npos ? "" : command.substr(split + 1);
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
        word = word.substr(1, word.size() - 2);
    if (word.find_first_of(INTERPRETER_CHARACTERS) == std::string::npos &&
        parameters.find_first_of(INTERPRETER_CHARACTERS) == std::string::npos) {
        const std::string path = program_path(word);
        if (!path.empty()) {
            std::vector<std::string> arguments{path};
            for (std::string& parameter : words_of(parameters))
                arguments.push_back(std::move(parameter));
            return arguments;
        }
    }
    if (!interpreter) return {};
    return {INTERPRETER, "-c", command};
}

// Starts arguments[0] with arguments; -1 when the system refuses.
pid_t spawn(const std::vector<std::string>& arguments, ChildWindow window) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = platform_program_environment();
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (window == ChildWindow::HIDDEN) {
        posix_spawn_file_actions_addopen(&actions, 0, NULL_DEVICE, O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, NULL_DEVICE, O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, NULL_DEVICE, O_WRONLY, 0);
    }
    // The child starts with every signal at its default and none blocked, whatever the
    // runtime's threads chose for themselves.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    const int failed =
        posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

// Waits for child without a limit; its exit code, or -1 when it cannot be had.
int32_t wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return CHILD_SIGNAL_EXIT_BASE + WTERMSIG(status);
}

// root and every process descended from it now, root first, as the system lists them.
std::vector<pid_t> process_tree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // a process and its parent
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) continue;
            std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
            const std::string stat{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            // The parent is the second field after the name, which ends at the last ')'.
            const size_t name_end = stat.rfind(')');
            if (name_end == std::string::npos || name_end + 4 >= stat.size()) continue;
            parents.emplace_back(pid, static_cast<pid_t>(std::atoi(stat.c_str() + name_end + 4)));
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (size_t next = 0; next < tree.size(); ++next) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[next]) tree.push_back(pid);
        }
    }
    return tree;
}

}  // namespace

bool platform_shell_probe() {
    const pid_t child = spawn({INTERPRETER, "-c", ":"}, ChildWindow::HIDDEN);
    if (child < 0) return false;
    wait_for(child);
    return true;
}

PlatformChild platform_shell_start(const std::string& command, ChildWindow window,
                                   bool interpreter) {
    const std::vector<std::string> arguments = arguments_for(command, interpreter);
    if (arguments.empty()) return NO_PLATFORM_CHILD;
    pid_t child = spawn(arguments, window);
    // A program that the system would not start after all: the interpreter reports it.
    if (child < 0 && interpreter && arguments[0] != INTERPRETER)
        child = spawn({INTERPRETER, "-c", command}, window);
    return child < 0 ? NO_PLATFORM_CHILD : child;
}

bool platform_shell_start_detached(const std::string& command, ChildWindow window) {
    std::vector<std::string> arguments = arguments_for(command, true);
    if (arguments.empty()) return false;
    arguments.insert(arguments.begin(), {INTERPRETER, "-c", DETACH_SCRIPT, "sh"});
    const pid_t starter = spawn(arguments, window);
    if (starter < 0) return false;
    return wait_for(starter) == 0;
}

PlatformChild platform_shell_start_interactive() {
    if (isatty(STDIN_FILENO) != 1) return NO_PLATFORM_CHILD;
    const pid_t child = spawn({INTERPRETER}, ChildWindow::SHOWN);
    return child < 0 ? NO_PLATFORM_CHILD : child;
}

bool platform_shell_start_interactive_detached() {
    return isatty(STDIN_FILENO) == 1 &&
           platform_shell_start_detached(INTERPRETER, ChildWindow::SHOWN);
}

bool platform_child_ended(PlatformChild child, int32_t* exit_code) {
    int status = 0;
    const pid_t answer = waitpid(static_cast<pid_t>(child), &status, WNOHANG);
    if (answer == 0 || (answer < 0 && errno == EINTR)) return false;
    if (answer < 0) {
        *exit_code = 1;
    } else if (WIFEXITED(status)) {
        *exit_code = WEXITSTATUS(status);
    } else {
        *exit_code = CHILD_SIGNAL_EXIT_BASE + WTERMSIG(status);
    }
    return true;
}

void platform_child_abandon(PlatformChild child) {
    // The window the child was started from is gone: hang-up, as a closed terminal says,
    // and termination for a program that takes no notice of that, to the child and
    // everything it started (an interpreter's commands). Whatever ignores both goes on as
    // a process of its own once this one has ended.
    const std::vector<pid_t> tree = process_tree(static_cast<pid_t>(child));
    for (const int signal_number : {SIGHUP, SIGTERM}) {
        for (const pid_t pid : tree)
            kill(pid, signal_number);
    }
}
