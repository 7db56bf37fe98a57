/*
 * Creates the small source tree that the package tests build from or simulate. The image and sound
 * are encoded in code, so no binary files need to be kept with the tests. WriteDefaultSource
 * writes these bytes along with scripts, configs and a template, and its flavour argument decides
 * which files differ between two versions.
 */
#include "PackageTestSupport.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace PackageTest {

std::string TinyPng() {
    // Two RGBA pixels of 4 bytes each, hence the row stride of 8 passed below.
    const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::string out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size)); },
                           &out, 2, 1, 4, px, 8);
    return out;
}

std::string TinyWav() {
    // sndfile writes to a path here, so a temporary file is used; the process id keeps test
    // processes running side by side apart.
    auto path = std::filesystem::temp_directory_path() / ("pkgtest-" + std::to_string(::getpid()) + ".wav");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // 800 samples at 8000 per second make a sound of 0.1 seconds.
    std::vector<float> samples(800, 0.25f);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the file, so it must come before the bytes are read back.
    sf_close(f);
    std::string bytes = ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

void WriteDefaultSource(const std::filesystem::path& root, const std::string& flavour) {
    WriteFile(root / "bundles.json",
              R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}],"order":["Lua/Zeta.lua.txt"]})");
    WriteFile(root / "Lua/Alpha.lua.txt", "-- alpha " + flavour);
    WriteFile(root / "Lua/Zeta.lua.txt", "-- zeta base class");
    WriteFile(root / "Lua/Sub/Beta.lua.txt", "-- beta");
    // ResVersion is 3 for flavour "v1" and 4 for any other. Together with Alpha and the extra file
    // this is what changes between flavours.
    WriteFile(root / "Configs/appConfigs.txt", "id\tResVersion\n1\t" + std::string(flavour == "v1" ? "3" : "4") + "\n");
    WriteFile(root / "Configs/AllLanguage.asset.json", R"({"$type":"AllLanguage","ids":[1,2]})");
    WriteFile(root / "UI/icon.png", TinyPng());
    WriteFile(root / "Sound/beep.wav", TinyWav());
    WriteFile(root / "UIWindow/Login.prefab.json",
              R"({"format":1,"root":{"id":1,"name":"Login","transform":{"id":2},"components":[]}})");
    if (flavour != "v1") WriteFile(root / "Extra/new.txt", "only in " + flavour);
}

}  // namespace PackageTest
