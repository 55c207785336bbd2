// A simulated Kiv's HTTPS pages for tests: a test CA and server
// certificates made with the openssl tool, and one kivsimd per test with a
// fresh state directory, listening on loopback ports chosen by the system.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "proc.hpp"

namespace remotetest {

// Certificates shared by all tests of one program (made once).
struct Certificates {
    // The string members below hold paths inside this directory, not PEM text.
    testsupport::TempDir dir;
    std::string caPem, serverPem, serverKey, otherCaPem, mismatchPem, mismatchKey;

    // Waits for openssl to end and turns a non-zero status into an exception with its stderr.
    // Thrown during construction, it leaves the static object in Get uninitialised, so the next
    // Get tries the whole setup again.
    static void Openssl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"/usr/bin/openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = testsupport::Run(argv);
        if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
    }

    // A server key and certificate signed by the CA, with these names.
    void Issue(const std::string& name, const std::string& san, const std::string& caName)
    {
        // The x509 step takes the names from -extfile, so they go into a file first. Both issued
        // certificates have the subject /CN=kiv; the subjectAltName alone tells them apart.
        std::string ext = dir.file(name + ".ext");
        testsupport::WriteFile(ext, "subjectAltName=" + san + "\n");
        Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir.file(name + ".key"), "-out",
                 dir.file(name + ".csr"), "-subj", "/CN=kiv"});
        // Needs caName.pem and caName.key, so MakeCa must have run for that name. -CAcreateserial
        // makes the CA's serial file when there is none yet.
        Openssl({"x509", "-req", "-in", dir.file(name + ".csr"), "-CA", dir.file(caName + ".pem"), "-CAkey",
                 dir.file(caName + ".key"), "-CAcreateserial", "-out", dir.file(name + ".pem"), "-days", "2",
                 "-extfile", ext});
    }

    void MakeCa(const std::string& name)
    {
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir.file(name + ".key"), "-out",
                 dir.file(name + ".pem"), "-days", "2", "-subj", "/CN=Kiv Test CA " + name});
    }

    Certificates()
    {
        MakeCa("ca");
        // Signs nothing: a client that trusts just this CA finds no issuer for the server's
        // certificate.
        MakeCa("otherca");
        // Covers both loopback addresses and localhost. The mismatch certificate below comes from
        // the same CA, so its chain verifies and just the name is wrong.
        Issue("server", "IP:127.0.0.1,IP:::1,DNS:localhost", "ca");
        Issue("mismatch", "DNS:kiv.invalid", "ca");
        caPem = dir.file("ca.pem");
        otherCaPem = dir.file("otherca.pem");
        serverPem = dir.file("server.pem");
        serverKey = dir.file("server.key");
        mismatchPem = dir.file("mismatch.pem");
        mismatchKey = dir.file("mismatch.key");
    }

    static Certificates& Get()
    {
        static Certificates certs;
        return certs;
    }
};

// One kivsimd serving the remote face on 127.0.0.1 and [::1].
class KivSim {
public:
    explicit KivSim(bool mismatchedCertificate = false)
    {
        const Certificates& c = Certificates::Get();
        std::string ready = state_.file("ready");
        // Port 0 lets the system choose; the chosen numbers come back through the ready file as
        // remote= and remote2= lines.
        std::vector<std::string> argv{testsupport::BinPath("kivsimd"), "--ready-file", ready,
                                      "--remote-listen", "127.0.0.1:0", "--remote-listen", "[::1]:0",
                                      "--remote-cert", mismatchedCertificate ? c.mismatchPem : c.serverPem,
                                      "--remote-key", mismatchedCertificate ? c.mismatchKey : c.serverKey};
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies without its destructor must not leave the
            // server behind holding ctest's output pipe.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("KIVSIM_STATE", state_.path().c_str(), 1);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        // Up to 200 looks with 25 ms between them, about 5 seconds. Each look reads the file from
        // its start, as it may be absent or half written; the ports count just when the same look
        // also saw the ready line.
        for (int i = 0; i < 200; ++i) {
            std::ifstream f(ready);
            std::string line;
            std::map<std::string, int> ports;
            bool done = false;
            while (std::getline(f, line)) {
                if (line == "ready") done = true;
                auto eq = line.find('=');
                if (eq != std::string::npos) ports[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
            }
            if (done) {
                port_ = ports["remote"];
                port6_ = ports["remote2"];
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw std::runtime_error("kivsimd did not become ready");
    }

    ~KivSim()
    {
        // Given the initial -1, or that of a failed fork, kill would signal every process the user
        // may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st;
            // Reaps the server while state_ still exists, as members are destroyed after this
            // body.
            waitpid(pid_, &st, 0);
        }
    }

    int port() const { return port_; }
    int port6() const { return port6_; }
    std::string stateDir() const { return state_.path(); }

    // KIVSIM_STATE names the directory the server was started with, which ties the command to this
    // simulator and not to another test's.
    testsupport::RunResult Kivctl(const std::vector<std::string>& args, const std::string& input = "") const
    {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = state_.path();
        o.input = input;
        return testsupport::Run(argv, o);
    }

    void Ctl(const std::vector<std::string>& args) const
    {
        auto r = Kivctl(args);
        if (r.status != 0) throw std::runtime_error("kivctl failed: " + r.err);
    }

    // The request log's lines of the remote face.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        // Reads the whole log again at each call, so a result is a snapshot that includes the
        // lines of earlier runs.
        std::istringstream in(testsupport::ReadFile(state_.file("requests.log")));
        for (std::string l; std::getline(in, l);) {
            if (l.find("\"face\":\"remote\"") != std::string::npos) lines.push_back(l);
        }
        return lines;
    }

    // Number of log lines of one op ("handshake", "login", ...).
    int Count(const std::string& op) const
    {
        int n = 0;
        for (const auto& l : Log()) n += l.find("\"op\":\"" + op + "\"") != std::string::npos;
        return n;
    }

private:
    testsupport::TempDir state_;
    pid_t pid_ = -1;
    int port_ = 0, port6_ = 0;
};

// Runs a program (argv[0] a path) on a pseudo-terminal, with SSL_CERT_FILE
// naming the test CA, typing each answer once the text before it showed.
inline testsupport::RunResult RunOnPty(const std::vector<std::string>& argv,
                                       const std::vector<std::pair<std::string, std::string>>& dialog)
{
    testsupport::RunResult r;
    int master = -1;
    // stdin, stdout and stderr of the child are all the terminal, so error text lands in r.out and
    // r.err stays empty. By default the terminal writes a newline as \r\n.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Runs after the fork, so the certificates must exist already, as they do once a KivSim
        // was made; otherwise the child would make a set of its own.
        setenv("SSL_CERT_FILE", Certificates::Get().caPem.c_str(), 1);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    size_t step = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            // The usual end: on Linux the read fails with EIO once the program has closed its
            // side.
            if (n <= 0) break;
            r.out.append(buf, static_cast<size_t>(n));
        }
        // The awaited text must end everything read so far, so a prompt split over two reads still
        // matches. Answers go out in order, each once: after "root\n" for the first entry, the
        // second entry's prompt is awaited.
        if (step < dialog.size() && r.out.ends_with(dialog[step].first)) {
            // Let the program switch the terminal before the keys arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ssize_t w = write(master, dialog[step].second.data(), dialog[step].second.size());
            (void)w;
            ++step;
        }
    }
    // Closing the master hangs up the terminal, which by default ends a program that outlived the
    // deadline and lets waitpid return.
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    // A death by signal becomes 128 plus its number, so SIGTERM (15) gives 143.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

}  // namespace remotetest
