/*
 * Answers file dialog requests from a preset when there is one, and otherwise by running zenity as
 * a child process. Presets and the request log share one mutex-guarded state. Show logs the
 * request, looks for a preset of the matching kind, then finds the program, builds its arguments
 * and reads the chosen paths from its standard output. An empty answer covers cancel, a missing
 * desktop and a failed run alike.
 */
#include "platform/shell/FileDialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"

extern char** environ;

namespace Engine::Shell {
namespace {

// Given to zenity as the separator for multiple selections and used again to split its output, so
// both uses have to stay the same character.
constexpr char kSeparator = '\n';

struct State {
    std::mutex mutex;
    // Two levels of optional: an empty outer one means no preset, so the desktop dialog may run,
    // while a set outer one holding an empty answer means a preset cancel.
    std::optional<FileDialogAnswer> open, save;
    std::vector<FileDialogRequest> requests;
};

State& S() {
    static State s;
    return s;
}

// The NUL-ended parts of a filter text.
std::vector<std::string> FilterParts(const std::string& filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '\0') {
            if (cur.empty()) break;  // a double NUL ends the list
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part may lack its closing NUL and is still kept.
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

FileDialogAnswer AnswerOf(const nlohmann::json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return std::vector<std::string>{v.get<std::string>()};
    if (v.is_array()) {
        std::vector<std::string> paths;
        for (const auto& p : v) paths.push_back(p.get<std::string>());
        return paths;
    }
    throw std::runtime_error("a path, a list of paths or null expected");
}

}  // namespace

void FileDialog::SetAnswer(bool save, FileDialogAnswer answer) {
    std::lock_guard lock(S().mutex);
    (save ? S().save : S().open) = std::move(answer);
}

bool FileDialog::ParseAnswers(const std::string& text) {
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        // Both keys are converted into locals first, so a bad "saveFile" throws before a good
        // "openFile" is stored. A key that is absent leaves its earlier preset in place, whereas
        // null replaces it with a cancel.
        std::optional<FileDialogAnswer> open, save;
        if (j.contains("openFile")) open = AnswerOf(j.at("openFile"));
        if (j.contains("saveFile")) save = AnswerOf(j.at("saveFile"));
        std::lock_guard lock(S().mutex);
        if (open) S().open = std::move(open);
        if (save) S().save = std::move(save);
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("FileDialog: bad answers ignored (") + e.what() + ")");
        return false;
    }
}

bool FileDialog::LoadAnswers(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogError("FileDialog: cannot read " + path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseAnswers(ss.str());
}

std::vector<FileDialogRequest> FileDialog::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

void FileDialog::Reset() {
    std::lock_guard lock(S().mutex);
    S().open.reset();
    S().save.reset();
    S().requests.clear();
}

std::string FileDialog::DesktopProgram() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if (!(display && *display) && !(wayland && *wayland)) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry traditionally means the current directory; skipping it keeps the
        // search to named directories.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/zenity";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> FileDialog::ZenityArguments(const FileDialogRequest& r) {
    std::vector<std::string> args{"--file-selection"};
    if (!r.title.empty()) args.push_back("--title=" + r.title);
    if (r.save) {
        args.emplace_back("--save");
        if (r.flags & kOverwritePrompt) args.emplace_back("--confirm-overwrite");
    } else if (r.flags & kAllowMultiSelect) {
        args.emplace_back("--multiple");
        args.push_back(std::string("--separator=") + kSeparator);
    }
    if (!r.initialDir.empty()) {
        std::string dir = r.initialDir;
        // The trailing slash makes zenity open the directory itself instead of taking its last
        // part as a file name.
        if (dir.back() != '/') dir += '/';
        args.push_back("--filename=" + dir);
    }
    const auto parts = FilterParts(r.filter);
    // Steps over description and pattern pairs; a last description without patterns is dropped.
    // "Images", "*.jpg;*.png" becomes "--file-filter=Images | *.jpg *.png", since zenity separates
    // patterns with spaces.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + parts[i] + " | " + patterns);
    }
    return args;
}

FileDialogAnswer FileDialog::RunDialogProgram(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so standard output has to be pointed at the
    // pipe before the pipe's own descriptors are closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read loop below would never see end of file
    // after the child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        Debug::LogError("FileDialog: cannot run " + program);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    // Reads to the end before waiting: a child blocked on a full pipe could not exit, and waitpid
    // would then hang. A read interrupted by a signal is retried.
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // zenity exits with a nonzero status on cancel; that or death by a signal discards whatever
    // was printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::string> paths;
    std::string cur;
    for (char c : out) {
        if (c == kSeparator) {
            // Empty pieces are skipped, so the newline that ends the output adds no path:
            // "/a\n/b\n" gives "/a" and "/b".
            if (!cur.empty()) paths.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) paths.push_back(cur);
    if (paths.empty()) return std::nullopt;
    return paths;
}

FileDialogAnswer FileDialog::Show(const FileDialogRequest& request) {
    std::optional<FileDialogAnswer> preset;
    {
        // The lock covers just the log and the preset lookup. The dialog below can block for as
        // long as the user likes, and other calls here must not wait for it.
        std::lock_guard lock(S().mutex);
        S().requests.push_back(request);
        preset = request.save ? S().save : S().open;
    }
    if (preset) return *preset;
    const std::string program = DesktopProgram();
    if (program.empty()) return std::nullopt;
    return RunDialogProgram(program, ZenityArguments(request));
}

}  // namespace Engine::Shell
