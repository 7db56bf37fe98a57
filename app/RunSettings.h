#pragma once
// `hub run --settings FILE`: settings for this run, in the appsettings format (key TAB value per line), merged
// over the built-in ones. Credentials in it go to the protected store, never into the settings or a log.
#include <string>

namespace HubApp {

// False (with a message on stderr) when the file cannot be read.
bool ApplyRunSettings(const std::string& file);

}  // namespace HubApp
