#pragma once
// Whole-file reads and writes on the thread pool, as waitable handles completed on the main thread
// (never in the frame that created them). Paths are confined like FileUtils.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Routine.h"

namespace Tarvik::AsyncIO {

class CoWriteAllBytes;
class CoReadAllBytes;

class FileOperation : public Engine::Waitable {
public:
    bool keepWaiting() const override { return !mState->finished; }
    // Null unless the operation failed; then the failure's message.
    const std::optional<std::string>& err() const { return mState->err; }
    bool mFinished() const { return mState->finished; }

    static std::shared_ptr<AsyncIO::CoWriteAllBytes> CoWriteAllBytes(const std::string& path, const std::string& bytes);
    static std::shared_ptr<AsyncIO::CoReadAllBytes> CoReadAllBytes(const std::string& path);

    // Shared with the running work, so a handle may be dropped before it ends.
    struct State {
        std::optional<std::string> err;
        std::optional<std::string> bytes;
        bool finished = false;
    };

protected:
    FileOperation() = default;
    std::shared_ptr<State> mState = std::make_shared<State>();
};

class CoWriteAllBytes : public FileOperation {
public:
    CoWriteAllBytes(const std::string& path, const std::string& bytes);
};

class CoReadAllBytes : public FileOperation {
public:
    explicit CoReadAllBytes(const std::string& path);
    // The file's content, null until a read succeeded.
    const std::optional<std::string>& bytes() const { return mState->bytes; }
};

}  // namespace Tarvik::AsyncIO
