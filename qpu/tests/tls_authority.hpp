// Test helper: a certificate authority and a server certificate for the given host names,
// made at test time by the openssl program in a private folder; and a curl stand-in that
// sends every request to 127.0.0.1:port and trusts that authority alone.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_programs.hpp"

namespace vop::qpu::testing {

struct TestAuthority {
    std::filesystem::path ca, cert, key;
    bool made = false;
};

inline TestAuthority make_test_authority(const std::filesystem::path& dir, const std::vector<std::string>& hosts) {
    TestAuthority t{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    std::string san = "subjectAltName=";
    for (std::size_t i = 0; i < hosts.size(); ++i) san += (i ? ",DNS:" : "DNS:") + hosts[i];
    write_text(dir / "ext.cnf", san + "\n");
    const std::string d = dir.string();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string script = "cd '" + d + "' && openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj /CN=vop-test-ca" +
                         " && openssl req" + ec + " -keyout server.key -out server.csr -subj /CN=" + hosts.front() +
                         " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem" +
                         " -days 2 -extfile ext.cnf";
    t.made = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
    return t;
}

inline std::string write_loopback_curl(const std::filesystem::path& dir, int port, const std::filesystem::path& ca) {
    return write_script(dir / "curl-loopback",
                        "#!/bin/sh\nexec curl --connect-to ::127.0.0.1:" + std::to_string(port) + " --cacert '" + ca.string() +
                            "' \"$@\"\n")
        .string();
}

}  // namespace vop::qpu::testing
