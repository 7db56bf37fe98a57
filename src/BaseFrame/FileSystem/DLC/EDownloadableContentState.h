#pragma once

namespace Tarvik {

// VersionChecked is declared and never entered.
enum class EDownloadableContentState : int {
    Valid = 0,
    Initialized = 1,
    Failed = 2,
    VersionChecking = 3,
    VersionChecked = 4,
    ManifestChecked = 5,
};

}  // namespace Tarvik
