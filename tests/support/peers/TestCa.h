#pragma once
// A throw-away certificate authority made with the openssl command: a CA certificate and a server certificate
// for the name "localhost" (no IP address), signed by it. Files in the given folder.
#include <filesystem>
#include <string>

namespace TestSupport::Peers {

struct TestCa {
    std::filesystem::path caFile;      // PEM, the CA certificate (trust this)
    std::filesystem::path certFile;    // PEM, the server certificate
    std::filesystem::path keyFile;     // PEM, the server key

    // Throws std::runtime_error when openssl fails.
    static TestCa Make(const std::filesystem::path& dir, const std::string& name = "Tarvik Test CA");
};

}  // namespace TestSupport::Peers
