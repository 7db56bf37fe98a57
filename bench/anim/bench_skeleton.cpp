// 100 skeletons of 30 bones with two mixing tracks, updated and posed (world transforms and mesh vertices),
// against the world-transform pass alone on the same bones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/SkeletonMesh.h"

using namespace Engine;

namespace {

constexpr int kSkeletons = 100, kBones = 30;

// Writes the skeleton as JSON text and parses it once; all actors then share the result. A parse
// error is thrown, so a bad description cannot be timed by mistake.
std::shared_ptr<const SkeletonData> MakeData() {
    std::string bones = R"({"name":"b0"})", slots, skin, anims;
    // Bone i hangs under bone (i-1)/2, a binary tree: 1 and 2 under 0, 29 under 14. Parents come
    // before their children in the list, and the tree is five levels deep.
    for (int i = 1; i < kBones; ++i)
        bones += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string((i - 1) / 2) + R"(","x":10,"rotation":5})";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        // One slot per bone, each showing an 8 by 8 attachment, so the mesh step has 30 of them
        // per skeleton.
        slots += std::string(i ? "," : "") + R"({"name":"s)" + n + R"(","bone":"b)" + n + R"(","attachment":"r"})";
        skin += std::string(i ? "," : "") + R"("s)" + n + R"(":{"r":{"width":8,"height":8}})";
    }
    // a and b key the even bones, c and d the odd ones (the second track).
    for (int k = 0; k < 4; ++k) {
        std::string tl;
        // k / 2 is 0 for a and b and 1 for c and d, so each animation keys 15 bones and the two
        // tracks never write the same one. The peak angles are 10, 20, 30 and 40.
        for (int i = k / 2; i < kBones; i += 2) {
            const std::string angle = std::to_string(10 * (k + 1));
            tl += std::string(tl.empty() ? "" : ",") + R"("b)" + std::to_string(i) + R"(":{"rotate":[[0,0],[0.5,)" + angle +
                  R"(],[1,0]],"translate":[[0,0,0],[1,2,2]]})";
        }
        anims += std::string(k ? "," : "") + "\"" + static_cast<char>('a' + k) + R"(":{"bones":{)" + tl + "}}";
    }
    const std::string json = R"({"format":"tarvik-skel 1","bones":[)" + bones + R"(],"slots":[)" + slots +
                             R"(],"skins":{"default":{)" + skin + R"(}},"animations":{)" + anims + "}}";
    std::string error;
    auto d = SkeletonData::Parse(json, nullptr, &error);
    if (!d) throw std::runtime_error(error);
    return d;
}

struct Actor {
    Skeleton skeleton;
    AnimationState state;
    std::vector<UIVertex> mesh;
    explicit Actor(const std::shared_ptr<const SkeletonData>& d) : skeleton(d), state(d, 1000) {
        state.SetAnimation(0, "a", true);
        state.SetAnimation(1, "c", true);
        // Moves a and c on by 0.1 s before b and d replace them, so the mix starts from animations
        // already under way.
        state.Update(0.1f);
        state.SetAnimation(0, "b", true);  // both tracks stay mid-mix for the whole run
        state.SetAnimation(1, "d", true);
    }
};

std::vector<Actor> MakeActors() {
    auto data = MakeData();
    std::vector<Actor> actors;
    // Reserved up front so that no actor is moved while the list grows.
    actors.reserve(kSkeletons);
    for (int i = 0; i < kSkeletons; ++i) actors.emplace_back(data);
    return actors;
}

// The order matters: Apply poses the bones, the world transforms are computed from that pose, and
// the quads are built from the transforms. Each actor keeps its own mesh list from frame to frame,
// so its storage can be reused.
void UpdateAndPose(std::vector<Actor>& actors) {
    for (Actor& a : actors) {
        a.state.Update(1.f / 60);
        a.state.Apply(a.skeleton);
        a.skeleton.UpdateWorldTransform();
        BuildSkeletonQuads(a.skeleton, nullptr, Color::white(), a.mesh);
    }
    benchmark::ClobberMemory();
}

void BM_SkeletonsUpdatedAndPosed(benchmark::State& st) {
    std::vector<Actor> actors = MakeActors();
    for (auto _ : st) UpdateAndPose(actors);
}
BENCHMARK(BM_SkeletonsUpdatedAndPosed)->Unit(benchmark::kMicrosecond);

// No animation is applied here, so every pass works on the same pose and only the transform cost
// is measured.
void BM_WorldTransformsOnly(benchmark::State& st) {
    std::vector<Actor> actors = MakeActors();
    for (auto _ : st) {
        for (Actor& a : actors) a.skeleton.UpdateWorldTransform();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WorldTransformsOnly)->Unit(benchmark::kMicrosecond);

// Both rows timed in turn each iteration, so a changing machine load weighs on both alike.
void BM_PosedAgainstWorldTransforms(benchmark::State& st) {
    // Each side has its own actors, so posing one set does not touch the bones the other reads.
    std::vector<Actor> world = MakeActors(), posed = MakeActors();
    BenchSupport::PairTimes times;
    for (auto _ : st) {
        const auto t0 = BenchSupport::Clock::now();
        for (Actor& a : world) a.skeleton.UpdateWorldTransform();
        benchmark::ClobberMemory();
        // One reading ends the first part and starts the second. The clobber before it keeps the
        // first part's writes from being put off past it.
        const auto t1 = BenchSupport::Clock::now();
        UpdateAndPose(posed);
        const auto t2 = BenchSupport::Clock::now();
        times.first += BenchSupport::Seconds(t0, t1);
        times.second += BenchSupport::Seconds(t1, t2);
    }
    times.Report(st, "world_ms", "posed_ms");
}
BENCHMARK(BM_PosedAgainstWorldTransforms)->Unit(benchmark::kMicrosecond);

}  // namespace
