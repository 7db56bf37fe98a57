// hub pack SRC OUT: builds the content packages of SRC into OUT/server and OUT/BuiltinContent.
#include <cstdio>
#include <cstdlib>

#include "ContentCommands.h"
#include "platform/package/PackageBuilder.h"

namespace {

// Accepts decimal numbers from 0 to 1000000 and leaves out untouched on failure. "12" gives 12,
// "12x" fails because parsing stops at the x, and an empty string needs its own test since strtol
// would read it as 0.
bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int PackCommand(const std::vector<std::string>& args) {
    Engine::Package::PackOptions opt;
    std::vector<std::string> positional;
    bool osGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument by moving i on, or returns null at the end of the list. The
        // option name is tested before each call, so a branch that does not match consumes
        // nothing. A refused number or OS name falls through to the error branch, where a still
        // refers to the option itself.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a == "--help") {
            std::puts("usage: hub pack SRC OUT [--version V] [--app N] [--res N] [--dlc-version V] [--os android|ios]...\n"
                      "  SRC holds one folder per package: ResourceAsset (Default), ResourceAsset<Name>.\n"
                      "  OUT receives server/<os>/<pkg>/<line>/ and BuiltinContent/<pkg>/.");
            return 0;
        } else if (a == "--version" && (v = value())) opt.version = *v;
        else if (a == "--app" && (v = value()) && ToInt(*v, opt.appVersion)) {}
        else if (a == "--res" && (v = value()) && ToInt(*v, opt.resVersion)) {}
        else if (a == "--dlc-version" && (v = value())) opt.dlcVersion = *v;
        else if (a == "--os" && (v = value()) && (*v == "android" || *v == "ios")) {
            // The first --os replaces the default list and later ones add to it: "--os android
            // --os ios" builds for both, "--os ios" for ios alone.
            if (!osGiven) opt.oses.clear();
            osGiven = true;
            opt.oses.push_back(*v);
        } else if (!a.empty() && a[0] != '-') positional.push_back(a);
        else {
            std::fprintf(stderr, "hub pack: bad option or value: %s\n", a.c_str());
            return 2;
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: hub pack SRC OUT (try hub pack --help)\n");
        return 2;
    }
    std::vector<std::string> built;
    // An empty string means success. Exit code 1 marks a failed build, 2 a bad command line.
    std::string error = Engine::Package::PackageBuilder::Build(positional[0], positional[1], opt, &built);
    if (!error.empty()) {
        std::fprintf(stderr, "hub pack: %s\n", error.c_str());
        return 1;
    }
    for (const auto& p : built) std::printf("packed %s\n", p.c_str());
    return 0;
}
