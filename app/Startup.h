#pragma once
// Start-up registrations of the client: template descriptors, the by-name entries the base module looks up,
// and the host classes scripts see.
#include <memory>
#include <string>

#include "platform/shell/StubShell.h"

namespace HubApp {

void RegisterSystem();
// The running client's services: the file logger, and off-device the stub native shell (config file optional),
// which it returns (null when not android).
std::shared_ptr<Engine::Shell::StubShell> StartServices(bool android, const std::string& shellConfig);

}  // namespace HubApp
