#pragma once

namespace Engine::Package {

// Result of every package operation and load handle.
enum class EOperationStatus : int { None = 0, Processing = 1, Succeed = 2, Failed = 3 };

// File checks of the cache and built-in file systems: low = exists, middle = + size, high = + SHA-256.
enum class EFileVerifyLevel : int { Low = 1, Middle = 2, High = 3 };

enum class EPlayMode : int { EditorSimulateMode = 0, OfflinePlayMode = 1, HostPlayMode = 2 };

}  // namespace Engine::Package
