#pragma once
// Downloads the bundles of the active manifest that are neither cached nor built in: a bounded number of
// transfers at once, retries alternating main and fallback addresses, ".part" files that resume, a size and
// SHA-256 check, then an atomic rename into the cache.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <memory>
#include <string>
#include <vector>

#include "platform/package/AsyncOperationBase.h"
#include "platform/package/PackageManifest.h"

namespace Engine::Package {

class ResourcePackage;

class ResourceDownloaderOperation : public AsyncOperationBase {
public:
    using ProgressFn = std::function<void(int totalCount, int doneCount, std::int64_t totalBytes, std::int64_t doneBytes)>;
    using OverFn = std::function<void(bool succeed)>;

    ResourceDownloaderOperation(ResourcePackage* package, std::vector<BundleInfo> files, int maxConcurrency, int retries,
                                int timeoutSeconds);
    ~ResourceDownloaderOperation() override;

    int TotalDownloadCount() const { return static_cast<int>(mFiles.size()); }
    std::int64_t TotalDownloadBytes() const { return mTotalBytes; }
    int CurrentDownloadCount() const { return mDoneCount; }
    std::int64_t CurrentDownloadBytes() const;
    const std::vector<BundleInfo>& Files() const { return mFiles; }

    // Called at most once per frame when the numbers changed, then once more at the end.
    ProgressFn OnDownloadProgressCallback;
    // Called once when the run ends.
    OverFn OnDownloadOverCallback;

    // Starts the run (status None until then); an empty list succeeds in the next tick.
    void BeginDownload();
    void CancelDownload();

protected:
    void InternalUpdate() override;
    void InternalAbort() override;

private:
    struct Job {
        size_t file;
        int tries = 0;
        std::uint64_t transfer = 0;
        std::uint64_t base = 0, received = 0;
        bool active = false;
    };
    void StartJob(size_t index);
    void OnJobDone(size_t job, bool ok, std::string error);
    void End(bool ok, std::string error);
    void ReleasePart(const std::string& file);
    void Report(bool force);

    ResourcePackage* mPackage;
    std::weak_ptr<bool> mPackageAlive;
    std::vector<BundleInfo> mFiles;
    int mMaxConcurrency, mRetries, mTimeout;
    std::int64_t mTotalBytes = 0, mDoneBytes = 0;
    int mDoneCount = 0;
    size_t mNext = 0;
    std::vector<Job> mJobs;
    bool mStarted = false;
    std::int64_t mLastReportedBytes = -1;
    int mLastReportedCount = -1;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Engine::Package
