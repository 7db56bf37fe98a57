/*
 * Turns whole-file reads and writes into handles a routine can wait on. A constructor notes the
 * frame and resolves the path on the calling thread, RunImpl does the disk work on a pool thread,
 * and the outcome is posted back to the main thread, which fills the shared state. A refused path
 * or an exception in the work ends up in err.
 */
#include "HUD/Common/Utils/AsyncIO.h"

#include <exception>
#include <functional>

#include "HUD/Common/Utils/FileUtils.h"
#include "platform/async/Task.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/World.h"
#include "platform/core/Time.h"

namespace Tarvik::AsyncIO {
namespace {

// Runs work on a pool thread, then stores its outcome on the main thread, at the earliest in the next frame.
// Plain callbacks rather than a task: work still queued when the world ends is simply dropped.
void RunImpl(std::shared_ptr<FileOperation::State> state, std::function<std::optional<std::string>()> work,
             int createdFrame) {
    Engine::ThreadPool::Default().Post([state = std::move(state), work = std::move(work), createdFrame] {
        std::optional<std::string> bytes, err;
        // Both catches turn an exception into text, so a failed job still finishes its handle and
        // no routine waits on it forever.
        try {
            bytes = work();
        } catch (const std::exception& e) {
            err = e.what();
        } catch (...) {
            err = "unknown failure";
        }
        // The pool thread leaves the state's members alone, so the handle can be read on the main
        // thread without a lock.
        Engine::detail::PostToMain([state, bytes = std::move(bytes), err = std::move(err), createdFrame]() mutable {
            auto finish = [state, bytes = std::move(bytes), err = std::move(err)]() mutable {
                // Just one of the two is stored. A successful write leaves both null, because its
                // work returns nullopt.
                if (err) state->err = std::move(err);
                else state->bytes = std::move(bytes);
                state->finished = true;
            };
            Engine::World* world = Engine::World::Current();
            // Created in frame 120 and delivered still in 120, the result is put off to the next
            // frame; delivered in 123, it is stored at once, as it is when there is no world to
            // post to.
            if (world && Engine::Time::frameCount() == createdFrame) world->PostNextFrame(std::move(finish));
            else finish();
        });
    });
}

}  // namespace

CoWriteAllBytes::CoWriteAllBytes(const std::string& path, const std::string& bytes) {
    const int frame = Engine::Time::frameCount();
    auto resolved = FileUtils::ResolveInAppFolders(path, false);
    std::function<std::optional<std::string>()> work;
    if (!resolved) {
        // The refusal is thrown inside the job, so it reaches the handle by the same route and
        // with the same timing as a disk error.
        work = [path]() -> std::optional<std::string> { throw std::runtime_error(FileUtils::AccessDenied(path)); };
    } else {
        // Everything is captured by copy, because the job can outlive the references passed to the
        // constructor.
        work = [target = *resolved, path, bytes]() -> std::optional<std::string> {
            FileUtils::WriteWholeFile(target, path, bytes);
            return std::nullopt;
        };
    }
    RunImpl(mState, std::move(work), frame);
}

CoReadAllBytes::CoReadAllBytes(const std::string& path) {
    const int frame = Engine::Time::frameCount();
    auto resolved = FileUtils::ResolveInAppFolders(path, false);
    std::function<std::optional<std::string>()> work;
    if (!resolved) {
        work = [path]() -> std::optional<std::string> { throw std::runtime_error(FileUtils::AccessDenied(path)); };
    } else {
        work = [target = *resolved, path]() -> std::optional<std::string> {
            return FileUtils::ReadWholeFile(target, path);
        };
    }
    RunImpl(mState, std::move(work), frame);
}

std::shared_ptr<AsyncIO::CoWriteAllBytes> FileOperation::CoWriteAllBytes(const std::string& path,
                                                                         const std::string& bytes) {
    return std::make_shared<AsyncIO::CoWriteAllBytes>(path, bytes);
}

std::shared_ptr<AsyncIO::CoReadAllBytes> FileOperation::CoReadAllBytes(const std::string& path) {
    return std::make_shared<AsyncIO::CoReadAllBytes>(path);
}

}  // namespace Tarvik::AsyncIO
