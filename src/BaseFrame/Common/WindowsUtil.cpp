/*
 * Connects scripts to the desktop's file dialog and answers two questions about the machine.
 * GetWindowsFile fills a record, Show passes it to the platform dialog and writes the choice back,
 * and the path is then read from the record's buffer. The record holds UTF-16 while the platform
 * and scripts use UTF-8, so text is converted at each crossing. PublishWindowsUtil makes the
 * records, both dialogs and the utilities available to Lua.
 */
#include "BaseFrame/Common/WindowsUtil.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "BaseFrame/Common/Utf8Text.h"
#include "platform/shell/FileDialog.h"
#include "platform/shell/NetworkInterfaces.h"

namespace Tarvik {

using namespace std::string_literals;

// A label, a NUL, then its patterns. The s suffix keeps the embedded NUL; built from a plain
// literal, the string would end after the label.
const std::string EOpenFileTypeFilter::All = "All files (*.*)\0*.*"s;
const std::string EOpenFileTypeFilter::AllImg = "Images(*.jpg;*.jpeg;*.png;*.bmp)\0*.jpg;*.jpeg;*.png;*.bmp"s;

namespace {

// The text of a buffer up to its first NUL.
std::u16string UpToNul(const std::u16string& s) { return s.substr(0, s.find(u'\0')); }

// Shared by the open and save dialogs. Every return of false comes before the first write to dlg,
// so a cancelled or failed dialog leaves the record as it was.
bool Show(FileDlog& dlg, bool save) {
    Engine::Shell::FileDialogRequest r;
    r.save = save;
    r.title = Utf8Text::FromUtf16(UpToNul(dlg.title));
    // Passed whole, unlike the other texts, because its NULs separate labels from patterns and
    // cutting at the first would lose the patterns.
    r.filter = Utf8Text::FromUtf16(dlg.filter);
    r.initialDir = Utf8Text::FromUtf16(UpToNul(dlg.initialDir));
    r.defExt = Utf8Text::FromUtf16(UpToNul(dlg.defExt));
    r.flags = static_cast<std::uint32_t>(dlg.flags);
    auto answer = Engine::Shell::FileDialog::Show(r);
    if (!answer || answer->empty()) return false;
    const auto& paths = *answer;
    // One file: its path. Several: the folder, then each name, each NUL-ended, and a closing NUL.
    std::u16string text;
    std::u16string title;
    std::u16string first = Utf8Text::ToUtf16(paths.front());
    size_t nameAt = first.find_last_of(u'/');
    // Index of the name's first character: 8 for "/home/a/x.png", and 0 for a path without a
    // slash.
    nameAt = nameAt == std::u16string::npos ? 0 : nameAt + 1;
    if (paths.size() == 1) {
        text = first;
        title = first.substr(nameAt);
    } else {
        // Drops the slash after the folder, except for the root: "/x" has nameAt 1 and keeps "/".
        text = first.substr(0, nameAt > 1 ? nameAt - 1 : nameAt);
        // The folder is taken from the first path alone, so the names are meaningful only if all
        // choices share it. "/d/a.png" and "/d/b.png" give "/d", "a.png" and "b.png", each
        // followed by a NUL, plus the closing one.
        for (const auto& p : paths) {
            const std::u16string w = Utf8Text::ToUtf16(p);
            const size_t at = w.find_last_of(u'/');
            text += u'\0';
            text += at == std::u16string::npos ? w : w.substr(at + 1);
        }
        text += u'\0';
    }
    // The text and its terminating NUL must fit the buffer.
    if (dlg.maxFile <= 0 || text.size() + 1 > static_cast<size_t>(dlg.maxFile)) return false;
    dlg.file = text;
    dlg.file.resize(static_cast<size_t>(dlg.maxFile), u'\0');
    // A title that is too long is not an error; the old fileTitle stays and the call still
    // succeeds. With several files the title is empty, so the buffer is filled with NULs.
    if (dlg.maxFileTitle > 0 && title.size() + 1 <= static_cast<size_t>(dlg.maxFileTitle)) {
        dlg.fileTitle = title;
        dlg.fileTitle.resize(static_cast<size_t>(dlg.maxFileTitle), u'\0');
    }
    // With several files this points just past the folder's NUL, at the first name: 3 for "/d".
    dlg.fileOffset = static_cast<std::uint16_t>(paths.size() == 1 ? nameAt : text.find(u'\0') + 1);
    const size_t dot = paths.size() == 1 ? first.find_last_of(u'.') : std::u16string::npos;
    // The dot must lie in the name, so "/a.b/c" has no extension and gives 0. For "/d/a.png" the
    // dot is at 4 and the result is 5.
    dlg.fileExtension = static_cast<std::uint16_t>(dot != std::u16string::npos && dot >= nameAt ? dot + 1 : 0);
    return true;
}

}  // namespace

bool OpenFileDialog::GetOpenFileName(OpenFileDlg& dlg) { return Show(dlg, false); }
bool SaveFileDialog::GetSaveFileName(SaveFileDlg& dlg) { return Show(dlg, true); }

std::string WindowsUtil::GetWindowsFile(const std::string& filter) {
    OpenFileDlg dlg;
    dlg.structSize = FileDlog::kRecordSize;
    dlg.filter = Utf8Text::ToUtf16(filter);
    // The buffers and their max fields must agree, since Show checks and pads by the max fields.
    dlg.file.assign(kFileBuffer, u'\0');
    dlg.maxFile = kFileBuffer;
    dlg.fileTitle.assign(kFileTitleBuffer, u'\0');
    dlg.maxFileTitle = kFileTitleBuffer;
    dlg.initialDir = Utf8Text::ToUtf16(DesktopFolder());
    dlg.title = u"Open File";
    dlg.defExt = u"dat";
    dlg.flags = kFlags;
    if (!OpenFileDialog::GetOpenFileName(dlg)) return {};
    // The buffer is padded with NULs, so the path has to be cut out of it.
    return Utf8Text::FromUtf16(UpToNul(dlg.file));
}

std::optional<std::string> WindowsUtil::GetMacAddress() {
    // The first interface that is up wins, in the order GetAll lists them.
    for (const auto& nic : Engine::NetworkInterfaces::GetAll())
        if (nic.up) return nic.physicalAddress;
    return std::nullopt;
}

// Tries the environment variable, then the user-dirs.dirs file, then "Desktop" under the home
// folder. A variable that is set but empty counts as unset. The folder is not checked for
// existence.
std::string WindowsUtil::DesktopFolder() {
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return d;
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
    else config = home + "/.config";
    // If the file cannot be opened, the first getline fails and the default at the end applies.
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, which also skips commented entries.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // With HOME=/home/u, the value "$HOME/Desk" becomes "/home/u/Desk"; 5 is the length of
        // "$HOME". The quotes must be gone first for the prefix to match.
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        if (!v.empty()) return v;
    }
    return home + "/Desktop";
}

namespace {

using namespace Engine::Lua;

// A text field of the record, read and written as UTF-8.
template <class C>
C& TextField(C& c, const char* name, std::u16string FileDlog::*member) {
    // The member pointer is captured by value because the accessors outlive this call. Writing a
    // text leaves its max field unchanged, so a script sets maxFile itself.
    return c.Property(
        name, [member](const FileDlog& d) { return Utf8Text::FromUtf16(d.*member); },
        [member](FileDlog& d, const std::string& v) { d.*member = Utf8Text::ToUtf16(v); });
}

// A handle or pointer of the record: null for scripts.
template <class C>
C& NullField(C& c, const char* name) {
    // Only a getter is given, so the native pointer is never exposed or set from Lua.
    return c.Property(name, [](const FileDlog&) { return LuaRef(); });
}

}  // namespace

void PublishWindowsUtil(LuaState& lua) {
    auto dlg = Class<FileDlog>(lua, "Tarvik.FileDlog");
    dlg.Ctor<>().Field("structSize", &FileDlog::structSize);
    NullField(dlg, "dlgOwner");
    NullField(dlg, "instance");
    TextField(dlg, "filter", &FileDlog::filter);
    TextField(dlg, "customFilter", &FileDlog::customFilter);
    dlg.Field("maxCustFilter", &FileDlog::maxCustFilter).Field("filterIndex", &FileDlog::filterIndex);
    TextField(dlg, "file", &FileDlog::file);
    dlg.Field("maxFile", &FileDlog::maxFile);
    TextField(dlg, "fileTitle", &FileDlog::fileTitle);
    dlg.Field("maxFileTitle", &FileDlog::maxFileTitle);
    TextField(dlg, "initialDir", &FileDlog::initialDir);
    TextField(dlg, "title", &FileDlog::title);
    dlg.Field("flags", &FileDlog::flags).Field("fileOffset", &FileDlog::fileOffset).Field("fileExtension", &FileDlog::fileExtension);
    TextField(dlg, "defExt", &FileDlog::defExt);
    NullField(dlg, "custData");
    NullField(dlg, "hook");
    TextField(dlg, "templateName", &FileDlog::templateName);
    NullField(dlg, "reservedPtr");
    dlg.Field("reservedInt", &FileDlog::reservedInt).Field("flagsEx", &FileDlog::flagsEx);
    // The derived records add no fields; scripts reach the shared ones through the base.
    Class<OpenFileDlg>(lua, "Tarvik.OpenFileDlg").Base<FileDlog>().Ctor<>();
    Class<SaveFileDlg>(lua, "Tarvik.SaveFileDlg").Base<FileDlog>().Ctor<>();
    Class<OpenFileDialog>(lua, "Tarvik.OpenFileDialog").Static("GetOpenFileName", &OpenFileDialog::GetOpenFileName);
    Class<SaveFileDialog>(lua, "Tarvik.SaveFileDialog").Static("GetSaveFileName", &SaveFileDialog::GetSaveFileName);
    Class<EOpenFileTypeFilter>(lua, "Tarvik.EOpenFileTypeFilter")
        .Constant("All", EOpenFileTypeFilter::All)
        .Constant("AllImg", EOpenFileTypeFilter::AllImg);
    Class<WindowsUtil>(lua, "Tarvik.WindowsUtil")
        .Static("GetWindowsFile", &WindowsUtil::GetWindowsFile)
        .Static("GetMacAddress", &WindowsUtil::GetMacAddress);
}

}  // namespace Tarvik
