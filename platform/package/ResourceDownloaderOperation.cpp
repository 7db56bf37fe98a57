/*
 * Fetches a fixed list of bundle files into the package's cache and ends as one operation that
 * succeeds or fails as a whole. BeginDownload registers it with PackageManager; InternalUpdate
 * then starts jobs up to the concurrency limit, and the HTTP callbacks pass finished transfers to
 * OnJobDone, which checks, moves or retries them. Success, failure and cancellation all go through
 * End. Two liveness flags are shared: mAlive guards callbacks against a destroyed operation,
 * mPackageAlive guards the raw package pointer.
 */
#include "platform/package/ResourceDownloaderOperation.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/HttpClient.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourcePackage.h"

namespace Engine::Package {

// Out-of-range settings are raised to the smallest usable value. A concurrency of 0 would let
// InternalUpdate start no job, so the run could not finish.
ResourceDownloaderOperation::ResourceDownloaderOperation(ResourcePackage* package, std::vector<BundleInfo> files,
                                                         int maxConcurrency, int retries, int timeoutSeconds)
    : mPackage(package), mPackageAlive(package->AliveToken()), mFiles(std::move(files)), mMaxConcurrency(maxConcurrency < 1 ? 1 : maxConcurrency),
      mRetries(retries < 0 ? 0 : retries), mTimeout(timeoutSeconds < 1 ? 1 : timeoutSeconds) {
    for (const auto& f : mFiles) mTotalBytes += f.size;
}

// Transfer callbacks hold their own reference to this flag and return when it is false, without
// touching the destroyed object.
ResourceDownloaderOperation::~ResourceDownloaderOperation() { *mAlive = false; }

// Finished files plus what active jobs hold: 1000 bytes done and a job resumed at 200 with 50
// received give 1250. The number can drop when a job fails.
std::int64_t ResourceDownloaderOperation::CurrentDownloadBytes() const {
    std::int64_t n = mDoneBytes;
    for (const auto& j : mJobs)
        if (j.active) n += static_cast<std::int64_t>(j.base + j.received);
    return n;
}

void ResourceDownloaderOperation::BeginDownload() {
    if (mStarted || IsDone()) return;
    mStarted = true;
    if (auto alive = mPackageAlive.lock(); !alive || !*alive) {
        mStatus = EOperationStatus::Processing;
        return End(false, "package destroyed");
    }
    mStatus = EOperationStatus::Processing;
    PackageManager::StartOperation(shared_from_this());
}

void ResourceDownloaderOperation::CancelDownload() {
    if (mStarted && !IsDone()) End(false, "download cancelled");
}

void ResourceDownloaderOperation::InternalUpdate() {
    if (IsDone()) return;
    // The last file completes outside this method, so the next tick ends the run. An empty list
    // matches at once with 0 of 0.
    if (mDoneCount == TotalDownloadCount()) return End(true, {});
    size_t active = 0;
    for (const auto& j : mJobs) active += j.active;
    while (active < static_cast<size_t>(mMaxConcurrency) && mNext < mFiles.size()) {
        mJobs.push_back(Job{mNext++});
        ++active;
        StartJob(mJobs.size() - 1);
        // StartJob can end the run by itself, when a leftover part fails its check and no retry
        // remains.
        if (IsDone()) return;
    }
    Report(false);
}

void ResourceDownloaderOperation::StartJob(size_t index) {
    Job& job = mJobs[index];
    const BundleInfo& f = mFiles[job.file];
    const auto temp = mPackage->mCacheRoot / "Temp";
    const auto part = temp / (f.file + ".part");
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    std::int64_t have = ContentFiles::FileSize(part);
    if (have >= f.size && have > 0) {
        // Complete from an earlier run, or too long: the checks below decide.
        job.active = true;
        job.received = 0;
        job.base = static_cast<std::uint64_t>(have);
        OnJobDone(index, true, {});
        return;
    }
    job.active = true;
    job.base = have > 0 ? static_cast<std::uint64_t>(have) : 0;
    job.received = 0;
    // Marks the part as in use, so ClearCacheBundleFilesAsync leaves it alone. It is a count
    // because two downloaders may work on the same file; ReleasePart takes it back.
    ++mPackage->mActiveParts[part.filename().string()];
    Net::HttpRequest req;
    // Tries 0, 2 and 4 go to the main address, 1 and 3 to the fallback.
    req.url = job.tries % 2 == 0 ? mPackage->mRemote->GetRemoteMainURL(f.file) : mPackage->mRemote->GetRemoteFallbackURL(f.file);
    req.hopRule = Net::RequireHttpsOrLoopback;
    req.maxFileBytes = static_cast<std::uint64_t>(f.size);
    req.outputFile = part;
    req.resumeFrom = job.base;
    req.lowSpeedSeconds = mTimeout;
    req.connectTimeoutSeconds = mTimeout;
    auto alive = mAlive;
    job.transfer = PackageManager::Http().Send(
        req,
        [this, alive, index](Net::HttpResponse resp) {
            // The flag has to be read first: IsDone already touches the object, which may be gone.
            if (!*alive || IsDone()) return;
            // The job is found again by index, since mJobs may have grown and moved its elements
            // after the transfer started.
            Job& j = mJobs[index];
            ReleasePart(mFiles[j.file].file);
            if (resp.ok() && !resp.resumed) j.base = 0;
            // More bytes than the manifest names: what arrived is not that file.
            if (resp.status == 416 || resp.error.starts_with("size")) {
                std::error_code e;
                std::filesystem::remove(mPackage->mCacheRoot / "Temp" / (mFiles[j.file].file + ".part"), e);
            }
            OnJobDone(index, resp.ok(), resp.ok() ? std::string() : resp.Describe() + " (" + resp.effectiveUrl + ")");
        },
        [this, alive, index](const Net::HttpProgress& pr) {
            if (!*alive || IsDone()) return;
            mJobs[index].received = pr.received;
        });
}

// Decides the fate of a part file. One that is too short stays, so the next try resumes it; one
// that is too long or has the wrong hash is deleted, so the next try starts from zero.
void ResourceDownloaderOperation::OnJobDone(size_t index, bool ok, std::string error) {
    Job& job = mJobs[index];
    const BundleInfo& f = mFiles[job.file];
    const auto part = mPackage->mCacheRoot / "Temp" / (f.file + ".part");
    std::error_code ec;
    if (ok) {
        const std::int64_t size = ContentFiles::FileSize(part);
        if (size != f.size) {
            error = "size " + std::to_string(size) + " instead of " + std::to_string(f.size);
            if (size > f.size) std::filesystem::remove(part, ec);
            ok = false;
        } else if (ContentFiles::Sha256File(part) != f.sha256) {
            error = "SHA-256 does not match";
            std::filesystem::remove(part, ec);
            ok = false;
        } else {
            // The move comes after both checks, so a bundle appears in the cache under its final
            // name only once verified. If the move fails, the complete part remains and a retry
            // repeats the checks without downloading.
            std::filesystem::rename(part, mPackage->mCacheRoot / "Bundles" / f.file, ec);
            if (ec) {
                error = "cannot move into the cache: " + ec.message();
                ok = false;
            }
        }
    }
    job.active = false;
    job.received = 0;
    if (ok) {
        ++mDoneCount;
        mDoneBytes += f.size;
        return;
    }
    // mRetries counts extra attempts per file: 2 allows three in total. A rejected leftover part
    // uses up one of them.
    if (job.tries < mRetries) {
        ++job.tries;
        Debug::LogWarning("download of " + f.file + " failed (" + error + "), trying again");
        StartJob(index);
        return;
    }
    // One file out of retries ends the whole run. Files already moved stay in the cache, and a new
    // downloader skips them if they pass the package's check.
    End(false, "download failed: " + f.file + ": " + error);
}

void ResourceDownloaderOperation::ReleasePart(const std::string& file) {
    if (auto alive = mPackageAlive.lock(); !alive || !*alive) return;
    if (auto it = mPackage->mActiveParts.find(file + ".part"); it != mPackage->mActiveParts.end())
        if (--it->second <= 0) mPackage->mActiveParts.erase(it);
}

// Finish runs before the callback, so the listener sees a finished operation, and a CancelDownload
// from inside it has no effect.
void ResourceDownloaderOperation::End(bool ok, std::string error) {
    if (IsDone()) return;
    for (auto& j : mJobs) {
        if (!j.active) continue;
        if (j.transfer && PackageManager::IsInitialized()) PackageManager::Http().Cancel(j.transfer);
        ReleasePart(mFiles[j.file].file);
    }
    if (ok) Report(true);
    Finish(ok ? EOperationStatus::Succeed : EOperationStatus::Failed, std::move(error));
    for (auto& j : mJobs) j.active = false;
    if (OnDownloadOverCallback) CallLogged([&] { OnDownloadOverCallback(ok); });
}

void ResourceDownloaderOperation::InternalAbort() { End(false, "download cancelled"); }

// Stays silent while neither bytes nor count have moved. The stored values start at -1, so the
// first call reports even at zero bytes.
void ResourceDownloaderOperation::Report(bool force) {
    const std::int64_t bytes = CurrentDownloadBytes();
    const bool changed = bytes != mLastReportedBytes || mDoneCount != mLastReportedCount;
    if (!changed && !(force && mLastReportedCount < 0)) return;
    mLastReportedBytes = bytes;
    mLastReportedCount = mDoneCount;
    if (OnDownloadProgressCallback)
        CallLogged([&] { OnDownloadProgressCallback(TotalDownloadCount(), mDoneCount, mTotalBytes, bytes); });
}

}  // namespace Engine::Package
