#pragma once
// Base of everything that owns GL objects. Live resources are registered so the device can free them all while its
// context still exists; after that their handles are forgotten and their destructors make no GL call.
namespace Engine {

class GpuResource {
public:
    GpuResource();
    virtual ~GpuResource();
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;

    // Frees this resource's GL objects and forgets their names (a later use may make new ones).
    virtual void ReleaseGpu() = 0;

    // Calls ReleaseGpu on every live resource (the device does this before its context goes).
    static void ReleaseAll();
    // Resources currently registered.
    static int LiveCount();
};

}  // namespace Engine
