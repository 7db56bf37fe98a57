#pragma once
// The desktop's modal file dialog. Headless, it answers from the shell file ("openFile" / "saveFile": a path,
// a list of paths or null for cancel); on a desktop (a display and `zenity` on the path) it runs
// `zenity --file-selection` and blocks until the user closes it. Every request is recorded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Shell {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    // Pairs of description and pattern list ("*.jpg;*.png"), each part ended by a NUL character.
    std::string filter;
    std::string initialDir;
    std::string defExt;
    std::uint32_t flags = 0;
};

// The chosen paths (several for a multiple selection); none when cancelled or failed.
using FileDialogAnswer = std::optional<std::vector<std::string>>;

class FileDialog {
public:
    static constexpr std::uint32_t kAllowMultiSelect = 0x200;
    static constexpr std::uint32_t kOverwritePrompt = 0x2;

    // Main thread; blocks while a desktop dialog is open.
    static FileDialogAnswer Show(const FileDialogRequest& request);

    // Headless answers for open and save requests (unset: the desktop dialog when there is one, else cancel).
    static void SetAnswer(bool save, FileDialogAnswer answer);
    // Reads "openFile" and "saveFile" of a JSON object file; false (and nothing changed) when it cannot.
    static bool LoadAnswers(const std::string& path);
    static bool ParseAnswers(const std::string& json);
    static std::vector<FileDialogRequest> Requests();
    // Forgets answers and requests.
    static void Reset();

    // The dialog program to run: zenity on PATH when a display is there, else empty.
    static std::string DesktopProgram();
    // zenity's arguments (after the program name) for a request; each value is one argument.
    static std::vector<std::string> ZenityArguments(const FileDialogRequest& request);
    // Runs the program with the arguments (no shell) and reads its answer; none on cancel or failure.
    static FileDialogAnswer RunDialogProgram(const std::string& program, const std::vector<std::string>& args);
};

}  // namespace Engine::Shell
