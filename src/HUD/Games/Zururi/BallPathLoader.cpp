/*
 * Loads ball paths from numbered package files, merges them into one line list per slot, and
 * serves points and pooled replay balls from them. Awake sizes the slots and starts a delayed
 * coroutine; files are decoded through an executor and merged as each completion runs, in whatever
 * order they finish. mDicRealIndex keeps that arrival order, and GetLine uses it to turn a
 * requested line index into a stored position. The asset reader and executor are process-wide
 * settings behind one mutex. A second coroutine fills the same slots from recorded files, one at a
 * time.
 */
#include "HUD/Games/Zururi/BallPathLoader.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "HUD/Games/Zururi/BallPathFile.h"
#include "HUD/Games/Zururi/ZururiBallReplay.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TextAsset.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace Tarvik {

namespace {

constexpr int kSlots = AllPathInfo::kSlots;
constexpr int kFaceKinds = AllPathInfo::kFaceKinds;

// Runs `work` on the thread pool and posts `done` to the world that was current at the call.
// Without a current world neither of them runs.
class PoolExecutor : public PathDecodeExecutor {
public:
    void Run(std::function<void()> work, std::function<void()> done) override {
        Engine::World* w = Engine::World::Current();
        if (!w) return;
        // The serial identifies the world, where a bare pointer could match a new world created at
        // the same address.
        const unsigned long long serial = w->Serial();
        Engine::ThreadPool::Default().Post([work = std::move(work), done = std::move(done), serial]() mutable {
            work();
            // The world that asked may be gone: its completion goes with it.
            Engine::World* now = Engine::World::Current();
            if (now && now->Serial() == serial) now->Post(std::move(done));
        });
    }
};

// Copies the asset's bytes out of the package; a missing package, a missing asset or one of
// another type all give nullopt.
std::optional<std::string> ReadPackageAsset(const std::string& package, const std::string& key) {
    auto dlc = FileSystem::Get().GetDLC(package);
    if (!dlc) return std::nullopt;
    auto* asset = dynamic_cast<Engine::TextAsset*>(dlc->GetObjectAsset(key, Engine::TypeInfo::Get<Engine::TextAsset>()));
    if (!asset) return std::nullopt;
    return asset->bytes();
}

// Shared by all loaders. The mutex guards the two fields only; users copy them under the lock and
// call them after releasing it.
struct Config {
    std::mutex mutex;
    BallPathLoader::AssetReader reader = ReadPackageAsset;
    std::shared_ptr<PathDecodeExecutor> executor = std::make_shared<PoolExecutor>();
};

Config& Cfg() {
    static Config c;
    return c;
}

// A view, not a copy: the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An unset slot and a slot without a list both count as 0 lines.
int LineCount(const std::optional<GridLines>& g) { return g && g->lines ? static_cast<int>(g->lines->size()) : 0; }

// Moves the lines over and creates the target's list if needed. Null lines are moved too, so
// positions stay aligned with the source; the source is left with moved-from lines.
void Append(std::optional<GridLines>& into, std::optional<GridLines>& from) {
    if (!from || !from->lines) return;
    if (!into) into.emplace();
    if (!into->lines) into->lines.emplace();
    auto& dst = *into->lines;
    dst.insert(dst.end(), std::make_move_iterator(from->lines->begin()), std::make_move_iterator(from->lines->end()));
}

}  // namespace

// An empty reader restores the package reader.
void BallPathLoader::SetAssetReader(AssetReader reader) {
    std::lock_guard lock(Cfg().mutex);
    Cfg().reader = reader ? std::move(reader) : AssetReader(ReadPackageAsset);
}

void BallPathLoader::SetExecutor(std::shared_ptr<PathDecodeExecutor> executor) {
    std::lock_guard lock(Cfg().mutex);
    Cfg().executor = executor ? std::move(executor) : std::make_shared<PoolExecutor>();
}

// An absent or empty setting falls back to "PathRecord". A relative folder is placed under the
// persistent data path, an absolute one is used as it is.
std::string BallPathLoader::PathRecordFolder() {
    std::string folder = AppSettings::GetValue("PathRecordFolder").value_or("");
    if (folder.empty()) folder = "PathRecord";
    std::filesystem::path p(folder);
    if (p.is_relative()) p = std::filesystem::path(Engine::Application::persistentDataPath()) / p;
    return p.string();
}

void BallPathLoader::Awake() {
    LuaBehaviour::Awake();
    // Both vectors get their full size here and keep it; Slot and Merge index into them on that
    // basis, so this must happen before the coroutine starts.
    mGridLines.assign(kSlots, std::nullopt);
    mFaceGridLines.assign(kSlots * kFaceKinds, std::nullopt);
    ballPool.clear();
    mDicBallInGame.clear();
    mDicRealIndex.clear();
    miLoadIndex = 0;
    StartCoroutine(LoadAfterDelay());
}

// Starts the loads one after another without waiting for their results. Key numbers begin at 1
// while the file index begins at 0, so index 0 loads the key ending in "1".
Engine::Routine BallPathLoader::LoadAfterDelay() {
    co_await Engine::WaitForSeconds{kLoadDelay};
    for (int i = 0; i < kFiles; ++i) LoadAllPaths(kKeyFormat + std::to_string(i + 1), i);
}

// Reads the bytes on the calling thread, then decodes them through the executor. A file that is
// missing or fails to decode is logged and gets no entry in mDicRealIndex, so its lines stay
// unavailable while the others still work.
void BallPathLoader::LoadAllPaths(const std::string& key, int iIndex) {
    AssetReader reader;
    std::shared_ptr<PathDecodeExecutor> executor;
    {
        std::lock_guard lock(Cfg().mutex);
        reader = Cfg().reader;
        executor = Cfg().executor;
    }
    std::optional<std::string> bytes = reader(kPackage, key);
    if (!bytes) {
        Engine::Debug::LogError("ball paths: " + key + " not found in " + kPackage);
        return;
    }
    struct Result {
        std::optional<AllPathInfo> paths;
        std::string error;
    };
    auto result = std::make_shared<Result>();
    // Held through a shared pointer so that copying the closure does not copy the file.
    auto copy = std::make_shared<std::string>(std::move(*bytes));
    Engine::Ref<BallPathLoader> self(this);
    // The first closure touches only `result` and `copy`, never the loader, because it may run on
    // a pool thread. Everything that concerns the loader waits for the completion.
    executor->Run(
        [result, copy] { result->paths = BallPathFile::ReadPackageFile(Bytes(*copy), result->error); },
        [self, result, key, iIndex] {
            BallPathLoader* loader = self.get();
            if (!loader) return;  // destroyed while decoding
            if (!result->paths) {
                Engine::Debug::LogError("ball paths: " + key + ": " + result->error);
                return;
            }
            loader->Merge(iIndex, std::move(*result->paths));
            if (auto dlc = FileSystem::Get().GetDLC(kPackage)) dlc->RemoveAsset(key);
        });
}

// Takes a file that passed the contract, which is why the optionals are dereferenced unchecked.
// Each file adds exactly 20 lines per normal slot and 5 per face slot; GetLine's arithmetic
// depends on these equal blocks.
void BallPathLoader::Merge(int iIndex, AllPathInfo file) {
    // Maps the file index to its arrival position. If file 1 finishes first it gets 0, and its
    // block comes first in every slot.
    mDicRealIndex[iIndex] = miLoadIndex++;
    auto& grid = *file.gridLines;
    auto& face = *file.faceGridLines;
    // The first file to arrive is moved in whole and announced by itself; later files are appended
    // to it.
    if (!mGridLines[0]) {
        for (int s = 0; s < kSlots; ++s) mGridLines[s] = std::move(grid[s]);
        for (int f = 0; f < kSlots * kFaceKinds; ++f) mFaceGridLines[f] = std::move(face[f]);
        CallLuaFun("OnFirstPathLoad");
        return;
    }
    for (int s = 0; s < kSlots; ++s) Append(mGridLines[s], grid[s]);
    for (int f = 0; f < kSlots * kFaceKinds; ++f) Append(mFaceGridLines[f], face[f]);
    // Progress is measured by the lines in normal slot 0, which stands for all slots since each
    // merge extends them equally.
    if (LineCount(mGridLines[0]) >= kLinesAllLoaded) {
        CallLuaFun("OnPathLoadEnd", LineCount(mGridLines[0]), LineCount(mFaceGridLines[0]));
        Engine::Debug::LogError("全部加载完成");
    }
}

// Type 0 selects the normal paths, types 1 to 4 a face kind. Face slots lie row by row: type 3
// with end index 5 is (3 - 1) x 13 + 5 = 31. Arguments out of range, or a call before Awake has
// sized the vectors, give nullptr.
const std::optional<GridLines>* BallPathLoader::Slot(int iType, int iEndIndex) const {
    if (iEndIndex < 0 || iEndIndex >= kSlots || iType < 0 || iType > kFaceKinds) return nullptr;
    if (iType == 0) return mGridLines.size() == kSlots ? &mGridLines[iEndIndex] : nullptr;
    if (mFaceGridLines.size() != kSlots * kFaceKinds) return nullptr;
    return &mFaceGridLines[(iType - 1) * kSlots + iEndIndex];
}

std::optional<GridLines>* BallPathLoader::Slot(int iType, int iEndIndex) {
    // The cast is sound because this overload is only called on a non-const loader; it keeps the
    // range checks in one place.
    return const_cast<std::optional<GridLines>*>(std::as_const(*this).Slot(iType, iEndIndex));
}

// Finds a line by its index in file order, although files are stored in arrival order. Returns
// nullptr when the file that holds it has not been merged or the entry is null.
const LineInfo* BallPathLoader::GetLine(int iType, int iEndIndex, int iLineIndex) const {
    const std::optional<GridLines>* slot = Slot(iType, iEndIndex);
    if (!slot || iLineIndex < 0 || iLineIndex >= LineCount(*slot)) return nullptr;
    const int block = iType == 0 ? BallPathFile::kLinesPerSlot : BallPathFile::kFaceLinesPerSlot;
    auto real = mDicRealIndex.find(iLineIndex / block);
    if (real == mDicRealIndex.end()) return nullptr;
    const long long pos = iLineIndex % block + static_cast<long long>(block) * real->second;
    if (pos >= LineCount(*slot)) return nullptr;
    const auto& line = (*(*slot)->lines)[static_cast<size_t>(pos)];
    return line ? &*line : nullptr;
}

// `iPointMaxIndex` receives the number of points, so the last valid index is one less; it is 0 on
// failure, where the position holds kMissing in x and y.
Engine::Vector3 BallPathLoader::GetBallPos(int iType, int iEndIndex, int iLineIndex, int iPointIndex,
                                           int& iPointMaxIndex) const {
    iPointMaxIndex = 0;
    const LineInfo* line = GetLine(iType, iEndIndex, iLineIndex);
    if (!line) {
        Engine::Debug::LogError("获取线错误");
        return {kMissing, kMissing, 0};
    }
    const int count = line->line ? static_cast<int>(line->line->size()) : 0;
    if (iPointIndex < 0 || iPointIndex >= count) {
        Engine::Debug::LogError("获取点错误");
        return {kMissing, kMissing, 0};
    }
    iPointMaxIndex = count;
    const PointInfo& p = (*line->line)[static_cast<size_t>(iPointIndex)];
    // Coordinates are stored as hundredths: 250 becomes 2.5.
    return {p.x / 100.0f, p.y / 100.0f, 0};
}

// Reuses the oldest pooled ball that still exists, otherwise makes one from the template, and then
// assigns it the requested line.
void BallPathLoader::GetReplayBall(int iID, int iType, int iEndIndex, int iLineIndex) {
    ZururiBallReplay* ball = nullptr;
    while (!ball && !ballPool.empty()) {
        ball = ballPool.front().get();  // a pooled ball destroyed elsewhere is skipped
        ballPool.pop_front();
    }
    if (!ball) {
        Engine::GameObject* tpl = ballTemplate.get();
        Engine::GameObject* go = tpl ? Engine::Instantiate(tpl, ballParent.get()) : nullptr;
        ball = go ? go->GetComponent<ZururiBallReplay>() : nullptr;
        if (!ball) {
            Engine::Debug::LogError("ball paths: the ball template has no ZururiBallReplay");
            // Without this the useless copy of the template would remain in the scene.
            if (go) Engine::Object::Destroy(go);
            return;
        }
    }
    ball->SetLineInfo(iID, iType, iEndIndex, iLineIndex, this);
}

// Switches the ball off and returns it to the pool. A ball that is already destroyed is ignored.
void BallPathLoader::RecycleBall(ZururiBallReplay* ball) {
    if (!Engine::IsAlive(ball)) return;
    ball->gameObject()->SetActive(false);
    // A ball pooled twice would be handed to two users at once.
    for (const auto& r : ballPool)
        if (r == ball) return;
    ballPool.emplace_back(ball);
}

// A ball already registered under this id is replaced in the map but not destroyed or recycled.
void BallPathLoader::AddBall(int iID, ZururiBallReplay* ball) { mDicBallInGame[iID] = Engine::Ref<ZururiBallReplay>(ball); }

void BallPathLoader::RemoveBall(int iID) { mDicBallInGame.erase(iID); }

void BallPathLoader::LoadAllPathsEditor() { StartCoroutine(LoadEditorFiles()); }

namespace {

// One development file read and decoded through the executor; waitable until its completion ran.
struct RecordLoad : Engine::Waitable {
    std::atomic<bool> done{false};
    std::optional<GridLines> lines;
    std::string error;
    bool keepWaiting() const override { return !done; }

    // Both closures hold the shared pointer, so the record survives until they are finished even
    // if the waiting coroutine goes away. `done` is set in the completion, after `lines` and
    // `error` have been written.
    static std::shared_ptr<RecordLoad> Start(PathDecodeExecutor& executor, const std::string& path) {
        auto load = std::make_shared<RecordLoad>();
        executor.Run(
            [load, path] {
                std::ifstream in(path, std::ios::binary);
                if (!in) {
                    load->error = "cannot open the file";
                    return;
                }
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                load->lines = BallPathFile::ReadRecordFile(Bytes(bytes), load->error);
            },
            [load] { load->done = true; });
        return load;
    }
};

// Kind 0 has no prefix, and slots count from 1 in the name while face kinds count from 0: (0, 0)
// gives "Line1.dat", (1, 12) gives "Face0Line13.dat".
std::string RecordFileName(int kind, int slot) {
    return (kind == 0 ? "" : "Face" + std::to_string(kind - 1)) + "Line" + std::to_string(slot + 1) + ".dat";
}

}  // namespace

// Waits for each file before starting the next, so only one recording is decoded at a time. A
// loaded file replaces its slot's content instead of being appended.
Engine::Routine BallPathLoader::LoadEditorFiles() {
    std::shared_ptr<PathDecodeExecutor> executor;
    {
        std::lock_guard lock(Cfg().mutex);
        executor = Cfg().executor;
    }
    const std::filesystem::path folder(PathRecordFolder());
    for (int n = 0; n < kSlots * (1 + kFaceKinds); ++n) {
        // Walks 13 x 5 = 65 files, normal slots first: n = 31 gives kind 2, slot 5, hence
        // "Face1Line6.dat".
        const int kind = n / kSlots, slot = n % kSlots;
        const std::string path = (folder / RecordFileName(kind, slot)).string();
        std::shared_ptr<RecordLoad> load = RecordLoad::Start(*executor, path);
        co_await std::shared_ptr<Engine::Waitable>(load);
        // A file that cannot be read leaves its slot as it was, and the loop goes on with the
        // next.
        if (!load->lines) {
            Engine::Debug::LogError(path + ": " + load->error);
            continue;
        }
        *Slot(kind, slot) = std::move(load->lines);
        Engine::Debug::LogError(path + "加载完成");
    }
    Engine::Debug::LogError("全部加载完成");
}

}  // namespace Tarvik
