#pragma once
// Desktop utilities for scripts: the open-file dialog and the first active network adapter's address. The dialog
// record keeps the fields and limits of the desktop's common-dialog record; the platform's file dialog answers.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/lua/Lua.h"

namespace Tarvik {

class FileDlog {
public:
    // The record's size on a 64-bit desktop.
    static constexpr int kRecordSize = 152;

    int structSize = 0;
    void* dlgOwner = nullptr;
    void* instance = nullptr;
    std::u16string filter;
    std::u16string customFilter;
    int maxCustFilter = 0;
    int filterIndex = 0;
    std::u16string file;  // a buffer of maxFile characters, NUL-padded
    int maxFile = 0;
    std::u16string fileTitle;  // a buffer of maxFileTitle characters
    int maxFileTitle = 0;
    std::u16string initialDir;
    std::u16string title;
    int flags = 0;
    std::uint16_t fileOffset = 0;
    std::uint16_t fileExtension = 0;
    std::u16string defExt;
    void* custData = nullptr;
    void* hook = nullptr;
    std::u16string templateName;
    void* reservedPtr = nullptr;
    int reservedInt = 0;
    int flagsEx = 0;
};

class OpenFileDlg : public FileDlog {};
class SaveFileDlg : public FileDlog {};

class OpenFileDialog {
public:
    // Shows the open dialog for the record and writes the choice back into it; false when cancelled or failed.
    static bool GetOpenFileName(OpenFileDlg& dlg);
};

class SaveFileDialog {
public:
    static bool GetSaveFileName(SaveFileDlg& dlg);
};

class EOpenFileTypeFilter {
public:
    static const std::string All;
    static const std::string AllImg;
};

class WindowsUtil {
public:
    static constexpr int kFileBuffer = 512;
    static constexpr int kFileTitleBuffer = 128;
    static constexpr int kFlags = 0x81A08;

    // The chosen file's full path (with several chosen, their folder), or "".
    static std::string GetWindowsFile(const std::string& filter);
    // The physical address of the first interface that is up, or none when no interface is up.
    static std::optional<std::string> GetMacAddress();
    // The user's desktop folder (XDG).
    static std::string DesktopFolder();
};

void PublishWindowsUtil(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
