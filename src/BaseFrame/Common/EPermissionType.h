#pragma once
namespace Tarvik {

// The permission named in the platform bridge's events.
enum class EPermissionType : int {
    None = 0, Camera = 1, Microphone = 2, FineLocation = 3, CoarseLocation = 4,
    ExternalStorageRead = 5, ExternalStorageWrite = 6, InstallPermission = 7,
};

}  // namespace Tarvik
