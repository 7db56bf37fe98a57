/*
 * Carries out file work for scripts after mapping each given path to a resolved one and testing
 * that it lies in an application folder. The public operations call ResolveInAppFolders first and
 * then work on the path it returns, while messages mostly quote the caller's own spelling.
 * Deletes, directory creation and WriteAllBytes report expected failures as a FileResult; the copy
 * and the whole-file helpers throw. WriteAllBytes bridges the two by catching what WriteWholeFile
 * throws.
 */
#include "HUD/Common/Utils/FileUtils.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/core/Application.h"

namespace Tarvik {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> Canonical(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(text), ec);
    if (ec) return std::nullopt;
    // The weak form accepts a path whose last parts do not exist yet, which creating files and
    // folders needs; the strict form would fail on them.
    p = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    p = p.lexically_normal();
    // A trailing slash leaves an empty file name; dropping it makes "/data/x/" and "/data/x" the
    // same path. The root itself is kept.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

bool IsWithin(const fs::path& p, const fs::path& root, bool allowRoot) {
    // Compares whole path components, not text: against the root "/data/app", "/data/app2" becomes
    // "../app2" and is refused, though it begins with the same characters. An empty result means
    // the two paths cannot be related.
    auto rel = p.lexically_relative(root);
    if (rel.empty()) return false;
    if (rel == ".") return allowRoot;
    auto first = *rel.begin();
    return first != ".." && first != ".";
}

std::string MissingPart(const std::string& path) { return "Could not find a part of the path '" + path + "'."; }

FileResult Fail(std::string message) { return FileFailure{std::move(message)}; }

}  // namespace

std::string FileUtils::AccessDenied(const std::string& path) { return "Access to the path '" + path + "' is denied."; }

std::optional<fs::path> FileUtils::ResolveInAppFolders(const std::string& path, bool allowRoot) {
    auto p = Canonical(path);
    if (!p) return std::nullopt;
    for (const std::string& rootText : {Engine::Application::persistentDataPath(), Engine::Application::temporaryCachePath()}) {
        auto root = Canonical(rootText);
        // The resolved path is returned, and callers must use it instead of the original text, or
        // the check would not cover what they open.
        if (root && IsWithin(*p, *root, allowRoot)) return p;
    }
    return std::nullopt;
}

void FileUtils::CopyFilesRecursively(const std::string& sourcePath, const std::string& targetPath) {
    // Both ends are checked before the disk is touched, so a refused target leaves nothing half
    // copied.
    auto source = ResolveInAppFolders(sourcePath, true);
    if (!source) throw std::runtime_error(AccessDenied(sourcePath));
    auto target = ResolveInAppFolders(targetPath, true);
    if (!target) throw std::runtime_error(AccessDenied(targetPath));
    if (!fs::is_directory(*source)) throw std::runtime_error(MissingPart(sourcePath));
    // Listed before anything is created, so a target inside the source is not copied into itself.
    std::vector<fs::path> dirs, files;
    for (const auto& entry : fs::recursive_directory_iterator(*source)) {
        if (entry.is_directory()) dirs.push_back(entry.path());
        else if (entry.is_regular_file()) files.push_back(entry.path());
    }
    fs::create_directories(*target);
    // Directories come before files because copy_file does not create parents; this also carries
    // over empty ones. An entry "a/b" under the source becomes "a/b" under the target.
    for (const auto& d : dirs) fs::create_directories(*target / d.lexically_relative(*source));
    for (const auto& f : files)
        fs::copy_file(f, *target / f.lexically_relative(*source), fs::copy_options::overwrite_existing);
}

FileResult FileUtils::DeleteInDir(const std::string& dir) {
    auto p = ResolveInAppFolders(dir, true);
    if (!p) return Fail(AccessDenied(dir));
    if (!fs::is_directory(*p)) return Fail(MissingPart(dir));
    std::error_code ec;
    std::vector<fs::path> subdirs, files;
    for (const auto& entry : fs::directory_iterator(*p, ec)) {
        // A link to a directory goes with the files, so the link itself is removed and not the
        // content it points to.
        if (entry.is_directory() && !entry.is_symlink()) subdirs.push_back(entry.path());
        else files.push_back(entry.path());
    }
    if (ec) return Fail(ec.message());
    for (const auto& d : subdirs) {
        // The first failure ends the call; what was deleted before it stays deleted.
        fs::remove_all(d, ec);
        if (ec) return Fail(AccessDenied(d.string()));
    }
    for (const auto& f : files) {
        fs::remove(f, ec);
        if (ec) return Fail(AccessDenied(f.string()));
    }
    return std::nullopt;
}

FileResult FileUtils::Delete(const std::string& dir, bool recursive) {
    // The application folders themselves are refused here, while DeleteInDir accepts them because
    // it keeps the directory.
    auto p = ResolveInAppFolders(dir, false);
    if (!p) return Fail(AccessDenied(dir));
    if (!fs::is_directory(fs::symlink_status(*p))) return Fail(MissingPart(dir));
    std::error_code ec;
    // Without recursive, remove succeeds only on an empty directory; that case has its own message
    // below.
    if (recursive) fs::remove_all(*p, ec);
    else fs::remove(*p, ec);
    if (ec) return Fail(ec == std::errc::directory_not_empty ? "The directory is not empty. : '" + dir + "'"
                                                              : AccessDenied(dir));
    return std::nullopt;
}

FileResult FileUtils::CreateDir(const std::string& path) {
    auto p = ResolveInAppFolders(path, true);
    if (!p) return Fail(AccessDenied(path));
    std::error_code ec;
    fs::create_directories(*p, ec);
    // An existing directory is not an error for create_directories, so calling this twice
    // succeeds. A file in the way is reported.
    if (ec || !fs::is_directory(*p)) return Fail("Cannot create '" + path + "' because a file or directory with the same name already exists.");
    return std::nullopt;
}

FileResult FileUtils::DeleteFile(const std::string& path) {
    auto p = ResolveInAppFolders(path, false);
    if (!p) return Fail(AccessDenied(path));
    std::error_code ec;
    auto st = fs::symlink_status(*p, ec);
    if (!fs::exists(st)) return std::nullopt;
    // Directories are refused, so even an empty one has to go through Delete.
    if (fs::is_directory(st)) return Fail(AccessDenied(path));
    fs::remove(*p, ec);
    if (ec) return Fail(AccessDenied(path));
    return std::nullopt;
}

FileResult FileUtils::WriteAllBytes(const std::string& path, const std::string& bytes) {
    auto p = ResolveInAppFolders(path, false);
    if (!p) return Fail(AccessDenied(path));
    try {
        WriteWholeFile(*p, path, bytes);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return std::nullopt;
}

// Does no folder check of its own; path is what gets opened and shownPath only appears in
// messages.
std::string FileUtils::ReadWholeFile(const fs::path& path, const std::string& shownPath) {
    std::error_code ec;
    // Tested first because opening a directory as a stream can succeed on POSIX systems and fail
    // only on reading.
    if (fs::is_directory(path, ec)) throw std::runtime_error(AccessDenied(shownPath));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Once the open has failed, the tests go from the parent folder to the file, so the
        // message names the outermost missing part; access is blamed only if both exist.
        if (!fs::exists(path.parent_path(), ec)) throw std::runtime_error(MissingPart(shownPath));
        if (!fs::exists(path, ec)) throw std::runtime_error("Could not find file '" + shownPath + "'.");
        throw std::runtime_error(AccessDenied(shownPath));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Read failed: '" + shownPath + "'.");
    return bytes;
}

void FileUtils::WriteWholeFile(const fs::path& path, const std::string& shownPath, const std::string& bytes) {
    std::error_code ec;
    if (!fs::is_directory(path.parent_path(), ec)) throw std::runtime_error(MissingPart(shownPath));
    if (fs::is_directory(path, ec)) throw std::runtime_error(AccessDenied(shownPath));
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    static std::atomic<unsigned> counter{0};
    fs::path tmp = path;
    // The process id separates processes and the atomic counter separates calls within one, giving
    // a name such as "save.dat.tmp1234-0". Staying in the target's folder keeps the rename on one
    // file system.
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(AccessDenied(shownPath));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test brings out errors of buffered data, such as a full disk, while
        // the old file is still untouched.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            throw std::runtime_error("Write failed: '" + shownPath + "'.");
        }
    }
    // The block above has closed the stream, so the complete file takes the target's name. On
    // failure the temporary file is removed and the old target remains.
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error(AccessDenied(shownPath));
    }
}

}  // namespace Tarvik
