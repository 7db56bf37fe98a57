#include "platform/render/GpuResource.h"

#include <mutex>
#include <vector>

namespace Engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<GpuResource*> live;
};

// Never destroyed: resources with static storage may unregister at any point of the exit.
Registry& TheRegistry() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

GpuResource::GpuResource() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.push_back(this);
}

GpuResource::~GpuResource() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::erase(r.live, this);
}

void GpuResource::ReleaseAll() {
    Registry& r = TheRegistry();
    std::vector<GpuResource*> live;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        live = r.live;
    }
    // GL calls stay on the calling (the context's) thread; releasing never destroys a resource.
    for (GpuResource* g : live) g->ReleaseGpu();
}

int GpuResource::LiveCount() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.live.size());
}

}  // namespace Engine
