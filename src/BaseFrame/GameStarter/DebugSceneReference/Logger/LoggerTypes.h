#pragma once
// Registers the logger components for scenes and templates ("Tarvik.SyncLogger", "Tarvik.AsyncLogger").

namespace Tarvik {

// Once, on the main thread at start-up, after Engine::RegisterCoreTypes().
void RegisterLoggerTypes();

}  // namespace Tarvik
