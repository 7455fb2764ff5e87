// A donation endpoint for tests on 127.0.0.1: donation_server.py behind a test CA that openssl makes for
// this process, and two ways for a server to say nothing (a closed port, a port that accepts connections
// and never answers). Shared by the donation client's HTTPS tests and the whole-game fault tests.
//
// The server answers each request as the file DIR/mode says (see donation_server.py for the modes) and
// logs every request to DIR/requests.log. It ends with the test program that started it.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEnv.h"

extern char** environ;

namespace outreachtest {

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A listening socket on 127.0.0.1 that never accepts: the kernel completes the connection and keeps what
// the client sends, and no byte ever comes back (a server that hangs before the secure connection).
// Without `listening`, the port is closed again at once: a connection to it is refused.
class LocalPort {
  public:
    explicit LocalPort(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (listening) {
            ::listen(fd_, 16);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LocalPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    LocalPort(const LocalPort&) = delete;
    LocalPort& operator=(const LocalPort&) = delete;

    int port() const { return port_; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

inline int ClosedPort() {
    return LocalPort(false).port();
}

class DonationServer {
  public:
    DonationServer() = default;
    ~DonationServer() { Stop(); }
    DonationServer(const DonationServer&) = delete;
    DonationServer& operator=(const DonationServer&) = delete;

    // Makes the certificates in a fresh folder and starts the server with `secret`; an empty text when it
    // listens, else what went wrong.
    std::string Start(const std::string& secret) {
        dir = testenv::FreshDir("https");
        if (!MakeCertificates()) return "openssl failed: " + ReadText(dir / "openssl.log");
        Mode("good");
        setenv("TALOMIR_TEST_SECRET", secret.c_str(), 1);
        const std::string script = (testenv::SourceDir() / "tests/outreach/donation_server.py").string();
        const std::string folder = dir.string();
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                        const_cast<char*>(folder.c_str()), nullptr};
        const int spawned = ::posix_spawnp(&pid_, "python3", nullptr, nullptr, argv, environ);
        unsetenv("TALOMIR_TEST_SECRET");
        if (spawned != 0) return "python3 could not start";
        for (int i = 0; i < 500 && !std::filesystem::exists(dir / "ports.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(dir / "ports.json")) return "the test server did not start";
        auto ports = nlohmann::json::parse(ReadText(dir / "ports.json"));
        goodPort = ports["good"];
        otherHostPort = ports["otherHost"];
        return {};
    }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

    // How the server answers from the next request on.
    void Mode(const std::string& mode) const { std::ofstream(dir / "mode", std::ios::trunc) << mode; }
    void ClearRequests() const { std::ofstream(dir / "requests.log", std::ios::trunc); }
    // The requests that reached the server since the last ClearRequests, each {"path", "request", "mode"}.
    std::vector<nlohmann::json> Requests() const {
        std::vector<nlohmann::json> requests;
        std::istringstream lines(ReadText(dir / "requests.log"));
        for (std::string line; std::getline(lines, line);) requests.push_back(nlohmann::json::parse(line));
        return requests;
    }
    std::string url(int port = 0) const {
        return "https://127.0.0.1:" + std::to_string(port ? port : goodPort);
    }
    // The test CA that signed both server certificates ("ca.pem"), or the one that signed neither
    // ("other-ca.pem").
    std::filesystem::path Ca(const std::string& name = "ca.pem") const { return dir / name; }

    std::filesystem::path dir;
    int goodPort = 0;
    // A listener whose certificate names another host.
    int otherHostPort = 0;

  private:
    // A test CA, a server certificate for 127.0.0.1 and one for another host name (both from that CA),
    // and a second CA that signed neither.
    bool MakeCertificates() const {
        const std::string d = dir.string();
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        std::ofstream(dir / "ip.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        std::ofstream(dir / "other.ext") << "subjectAltName=DNS:other.example\n";
        const std::string cmd =
            "cd '" + d + "' && openssl req -x509" + ec +
            "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Talomir Test CA'" + " && openssl req -x509" + ec +
            "-keyout other-ca.key -out other-ca.pem -days 2 -subj '/CN=Other CA'" + " && openssl req" + ec +
            "-keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
            " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2" +
            " -extfile ip.ext -out server.pem" + " && openssl req" + ec +
            "-keyout other-host.key -out other-host.csr -subj '/CN=other.example'" +
            " && openssl x509 -req -in other-host.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2" +
            " -extfile other.ext -out other-host.pem";
        return testenv::Shell("(" + cmd + ") >'" + d + "/openssl.log' 2>&1") == 0;
    }

    pid_t pid_ = 0;
};

}  // namespace outreachtest
