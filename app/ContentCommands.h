#pragma once
// `hub pack`, `hub serve` and `hub paths`.
#include <string>
#include <vector>

int PackCommand(const std::vector<std::string>& args);
int ServeCommand(const std::vector<std::string>& args);
int PathsCommand(const std::vector<std::string>& args);
