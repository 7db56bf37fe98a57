/*
 * Writes an extension file and runs three openssl commands through the shell: a self-signed CA, a
 * server key with its request, and the server certificate signed by that CA.
 */
#include "support/peers/TestCa.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace TestSupport::Peers {

TestCa TestCa::Make(const std::filesystem::path& dir, const std::string& name) {
    std::filesystem::create_directories(dir);
    TestCa ca{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    const std::string d = dir.string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
    const std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=" + name + "' "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=localhost' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf";
    // The parentheses make the redirection cover all three commands, whose && chain stops at the
    // first failure.
    const std::string command = "(" + script + ") > '" + d + "/openssl.log' 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed, see " + d + "/openssl.log");
    return ca;
}

}  // namespace TestSupport::Peers
