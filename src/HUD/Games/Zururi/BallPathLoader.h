#pragma once
// Loads and merges the ball-drop game's five path files, maps logical line numbers to stored paths and keeps the
// pool of replay balls.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Games/Zururi/PathInfo.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace Tarvik {

class ZururiBallReplay;

// Runs a decode away from the main thread, then its completion on the main thread.
class PathDecodeExecutor {
public:
    virtual ~PathDecodeExecutor() = default;
    virtual void Run(std::function<void()> work, std::function<void()> done) = 0;
};

class BallPathLoader : public LuaBehaviour {
public:
    static constexpr const char* kPackage = "Zururi";
    static constexpr const char* kKeyFormat = "Paths/PathInfo";
    static constexpr int kFiles = 5;
    static constexpr float kLoadDelay = 0.2f;
    static constexpr int kLinesAllLoaded = 100;
    // The point of a missing path or point.
    static constexpr float kMissing = 999;

    // The bytes of a package's text asset, or nothing (reads the content package by default).
    using AssetReader = std::function<std::optional<std::string>(const std::string& package, const std::string& key)>;
    static void SetAssetReader(AssetReader reader);
    // Where decodes run (the thread pool by default); empty restores the default.
    static void SetExecutor(std::shared_ptr<PathDecodeExecutor> executor);
    // The development files' folder: the setting "PathRecordFolder", relative to the persistent folder
    // ("PathRecord" when unset).
    static std::string PathRecordFolder();

    Engine::Ref<Engine::GameObject> ballTemplate;
    Engine::Ref<Engine::Transform> ballParent;
    std::vector<std::optional<GridLines>> mGridLines;      // 13 slots
    std::vector<std::optional<GridLines>> mFaceGridLines;  // 4 x 13, face kind first
    std::map<int, Engine::Ref<ZururiBallReplay>> mDicBallInGame;
    std::deque<Engine::Ref<ZururiBallReplay>> ballPool;
    std::map<int, int> mDicRealIndex;
    std::int32_t miLoadIndex = 0;

    void Awake() override;

    void GetReplayBall(int iID, int iType, int iEndIndex, int iLineIndex);
    int GetAliveBallCount() const { return static_cast<int>(mDicBallInGame.size()); }
    // The stored path, or null.
    const LineInfo* GetLine(int iType, int iEndIndex, int iLineIndex) const;
    Engine::Vector3 GetBallPos(int iType, int iEndIndex, int iLineIndex, int iPointIndex, int& iPointMaxIndex) const;
    void LoadAllPaths(const std::string& key, int iIndex);
    void LoadAllPathsEditor();
    void RecycleBall(ZururiBallReplay* ball);
    void AddBall(int iID, ZururiBallReplay* ball);
    void RemoveBall(int iID);

private:
    Engine::Routine LoadAfterDelay();
    Engine::Routine LoadEditorFiles();
    void Merge(int iIndex, AllPathInfo file);
    std::optional<GridLines>* Slot(int iType, int iEndIndex);
    const std::optional<GridLines>* Slot(int iType, int iEndIndex) const;
};

}  // namespace Tarvik
