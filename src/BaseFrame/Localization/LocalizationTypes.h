#pragma once

namespace Tarvik {

// Registers the localized components with the type descriptors (and the UI types). Safe to call again.
void RegisterLocalizationTypes();

}  // namespace Tarvik
