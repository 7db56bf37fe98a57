#pragma once
// `hub pack` and `hub serve`.
#include <string>
#include <vector>

int PackCommand(const std::vector<std::string>& args);
int ServeCommand(const std::vector<std::string>& args);
