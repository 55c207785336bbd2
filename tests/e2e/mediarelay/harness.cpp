/*
 * Starts the programs under test as child processes, collects their output on background threads,
 * and makes the certificates, ports and disk images that the tests need. Kivsim and Relay both
 * build on Proc: the first keeps the server running for the life of the object, the second starts
 * one client run. Tests steer the server through kivctl and files in its state directory, and
 * learn what it saw from its request log. That log and the ready file are polled, while a child's
 * output is awaited on a condition variable. Setup steps throw when they fail, so a test does not
 * go on with half a fixture.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace mrtest {

Proc::Proc(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
           const std::vector<std::string>& unsetEnv) {
    // The child's environment is built in three layers: the inherited one, minus unsetEnv, plus
    // env. As env comes last, a name in both lists ends up set.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& u : unsetEnv) all.erase(u);
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envs;
    for (const auto& [k, v] : all) envs.push_back(k + "=" + v);
    std::vector<char*> cargv, cenv;
    // The pointers refer to strings held in argv and envs, so both must be complete before this
    // point; another push_back on envs could move its strings and leave cenv dangling.
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : envs) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    int in[2], out[2], err[2];
    // Close-on-exec keeps these descriptors out of other children started later. If one of them
    // held a copy of a write end, closing ours would no longer signal end of file. dup2 clears the
    // flag on the child's 0, 1 and 2.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    // Writing to a child that has already ended then returns an error, which ends the loop in
    // Send, where the signal would kill the whole test program.
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // The child leads its own process group, so that kill(-pid_) also reaches the processes it
        // starts.
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(cargv[0], cargv.data(), cenv.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the test program, and 127 is the status shells use for a command not found.
        _exit(127);
    }
    // The parent must give up the child's ends; while it held a write end itself, the readers
    // would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    outThread_ = std::thread(&Proc::Reader, this, out[0], &out_);
    errThread_ = std::thread(&Proc::Reader, this, err[0], &err_);
}

Proc::~Proc() {
    // The group is killed before the joins, because the readers end only once the write ends are
    // closed. A std::thread that is still joinable when destroyed would terminate the program.
    if (!reaped_) {
        kill(-pid_, SIGKILL);
        Wait(5s);
    }
    CloseInput();
    if (outThread_.joinable()) outThread_.join();
    if (errThread_.joinable()) errThread_.join();
}

void Proc::Reader(int fd, std::string* into) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // The lock is taken after the blocking read, so Out, Err and WaitOut are not held up while
        // the child is silent.
        std::lock_guard<std::mutex> lock(mutex_);
        into->append(buf, size_t(n));
        cv_.notify_all();
    }
    close(fd);
}

void Proc::Send(const std::string& text) {
    if (in_ < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so the loop goes on from what was written. It
        // blocks while the pipe is full and the child does not read.
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

void Proc::CloseInput() {
    if (in_ >= 0) close(in_);
    // The -1 makes a second call harmless; otherwise it could close an unrelated descriptor that
    // got the same number. Send also checks it and then does nothing.
    in_ = -1;
}

bool Proc::WaitOut(const std::string& text, std::chrono::milliseconds timeout, int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] {
        int seen = 0;
        // Counts from the start of the output each time, so text that arrived before the call
        // counts too. The search moves on by one character, so overlapping matches count: "aa"
        // occurs twice in "aaa".
        for (size_t p = out_.find(text); p != std::string::npos; p = out_.find(text, p + 1)) ++seen;
        return seen >= count;
    });
}

int Proc::Wait(std::chrono::milliseconds timeout) {
    // A process can be reaped only once, so later calls return the stored status.
    if (reaped_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // Death by a signal is reported as shells do it: SIGKILL, number 9, gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &st, 0);
            reaped_ = true;
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    // Joining the readers here means that Out and Err are complete once Wait has returned.
    if (outThread_.joinable()) outThread_.join();
    if (errThread_.joinable()) errThread_.join();
    return status_;
}

std::string Proc::Out() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
}

std::string Proc::Err() {
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
}

void Proc::Signal(int sig) { kill(pid_, sig); }

namespace {

void Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testsupport::Run(argv);
    if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
}

}  // namespace

const Certs& Certs::Get() {
    // Made on first use and shared by all tests of the process. The directory is declared before
    // the certificates, so it is there when they are written, and it stays until the program
    // exits.
    static testsupport::TempDir dir;
    static Certs c = [] {
        Certs k;
        auto f = [](const std::string& n) { return dir.file(n); };
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // Makes a new unencrypted key together with either a self-signed certificate, when tail
        // holds -x509, or else a signing request.
        auto req = [&](const std::string& key, const std::vector<std::string> tail) {
            std::vector<std::string> a = {"req"};
            a.insert(a.end(), ec.begin(), ec.end());
            a.insert(a.end(), {"-keyout", key});
            a.insert(a.end(), tail.begin(), tail.end());
            Openssl(a);
        };
        k.ca = f("ca.pem");
        req(f("ca.key"), {"-x509", "-days", "2", "-subj", "/CN=Media Test CA", "-out", k.ca});
        // Creates key and request, then signs the request with the CA, which must therefore exist
        // already. The addresses go in through an extension file at signing time, as the request
        // itself carries none.
        auto issue = [&](const std::string& name, const std::string& san, std::string& cert, std::string& key) {
            key = f(name + ".key");
            cert = f(name + ".pem");
            req(key, {"-subj", "/CN=kiv", "-out", f(name + ".csr")});
            testsupport::WriteFile(f(name + ".ext"), "subjectAltName=" + san + "\n");
            Openssl({"x509", "-req", "-in", f(name + ".csr"), "-CA", k.ca, "-CAkey", f("ca.key"), "-CAcreateserial",
                     "-days", "2", "-out", cert, "-extfile", f(name + ".ext")});
        };
        issue("kiv", "IP:127.0.0.1,IP:::1", k.cert, k.key);
        issue("wrongname", "IP:127.0.0.2", k.wrongName, k.wrongNameKey);
        k.other = f("other.pem");
        // Names the same addresses as the good certificate, so that only the missing trust can
        // make verification fail.
        req(f("other.key"), {"-x509", "-days", "2", "-subj", "/CN=other", "-addext", "subjectAltName=IP:127.0.0.1,IP:::1", "-out", k.other});
        k.otherKey = f("other.key");
        return k;
    }();
    return c;
}

Kivsim::Kivsim(const std::vector<std::string>& extra, bool https) {
    const Certs& c = Certs::Get();
    // Port 0 lets the system choose free ports, so several servers can run side by side. The real
    // numbers come back through the ready file.
    std::vector<std::string> argv = {testsupport::BinPath("kivsimd"), "--ready-file", state_.file("ready"),
                                     "--media-port", "0"};
    if (https) argv.insert(argv.end(), {"--media-https-port", "0", "--media-secure-port", "0"});
    bool haveCert = false;
    // The default certificate and key are left out as a pair, so a caller that passes --media-cert
    // must pass --media-key too. The listen address is remembered for Address.
    for (size_t i = 0; i < extra.size(); ++i) {
        if (extra[i] == "--media-cert") haveCert = true;
        if (extra[i] == "--media-listen" && i + 1 < extra.size()) listen_ = extra[i + 1];
    }
    if (!haveCert) argv.insert(argv.end(), {"--media-cert", c.cert, "--media-key", c.key});
    argv.insert(argv.end(), extra.begin(), extra.end());
    proc_ = std::make_unique<Proc>(argv, std::map<std::string, std::string>{{"KIVSIM_STATE", state_.path()}});
    // A thousand rounds of 10 ms give the server at least ten seconds to start.
    for (int i = 0; i < 1000; ++i) {
        std::string ready = testsupport::ReadFile(state_.file("ready"));
        // The ports are read only once the ready line is there, so that a half-written file is not
        // parsed. A line media-https=40123 becomes port 40123 under media-https; lines without an
        // equals sign are skipped.
        if (ready.find("ready\n") != std::string::npos) {
            std::istringstream in(ready);
            for (std::string line; std::getline(in, line);) {
                size_t eq = line.find('=');
                if (eq != std::string::npos) ports_[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
            }
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("kivsimd did not get ready: " + proc_->Err());
}

Kivsim::~Kivsim() {
    // SIGTERM lets the server shut down by itself; Wait kills it if that takes over ten seconds.
    // The state directory is a member and is removed only after this body has run.
    proc_->Signal(SIGTERM);
    proc_->Wait(10s);
}

int Kivsim::Port(const std::string& what) const {
    auto it = ports_.find(what);
    return it == ports_.end() ? -1 : it->second;
}

testsupport::RunResult Kivsim::Ctl(const std::vector<std::string>& args, const std::string& input) const {
    std::vector<std::string> argv = {testsupport::BinPath("kivctl")};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::RunOptions o;
    o.env["KIVSIM_STATE"] = state_.path();
    o.input = input;
    auto r = testsupport::Run(argv, o);
    // Throwing here stops a test whose setup failed, before it can report a misleading result.
    if (r.status != 0) throw std::runtime_error("kivctl failed: " + r.err);
    return r;
}

// The password goes through standard input and ends at the newline, which keeps it out of kivctl's
// arguments.
void Kivsim::AddUser(const std::string& name, const std::string& password) const { Ctl({"media-user", name}, password + "\n"); }
void Kivsim::Script(const std::string& channel, const std::string& text) const { Ctl({"media-script", channel}, text); }
void Kivsim::Page(const std::string& page, const std::string& body, int status, bool testCookie) const {
    std::vector<std::string> a = {"media-page", page, "--status", std::to_string(status), "--body", body};
    if (!testCookie) a.push_back("--no-test-cookie");
    Ctl(a);
}
void Kivsim::Go(const std::string& channel) const { testsupport::WriteFile(state_.file("media_go_" + channel), "go\n"); }

std::string Kivsim::Log() const { return testsupport::ReadFile(state_.file("requests.log")); }

std::vector<std::string> Kivsim::LogLines(const std::vector<std::string>& parts) const {
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
        bool all = true;
        // A line must hold all parts, in any order; with no parts given, every line matches.
        for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
        if (all) out.push_back(line);
    }
    return out;
}

bool Kivsim::WaitLog(const std::vector<std::string>& parts, std::chrono::milliseconds timeout, size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // The log is read anew from its start each time, so lines from before the call count
        // towards count.
        if (LogLines(parts).size() >= count) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::vector<std::string> MediaRig::Args(const std::vector<std::string>& media, bool ssl) const {
    std::vector<std::string> a = {"-r", "127.0.0.1:" + std::to_string(kiv.Port("media-https")), "-u", "alice",
                                  "-p", "pw", "-S", Certs::Get().ca};
    if (ssl) a.push_back("-e");
    a.insert(a.end(), media.begin(), media.end());
    return a;
}

std::unique_ptr<Proc> Relay(const std::vector<std::string>& args, std::map<std::string, std::string> env) {
    std::vector<std::string> argv = {testsupport::BinPath("mediarelay")};
    argv.insert(argv.end(), args.begin(), args.end());
    // These two variables change which certificates are accepted. Values from the tester's own
    // environment are removed, so that a run depends only on what the test passes.
    std::vector<std::string> unset;
    if (!env.count("KIV_ACCEPT_UNVERIFIED_CERT")) unset.push_back("KIV_ACCEPT_UNVERIFIED_CERT");
    if (!env.count("SSL_CERT_FILE")) unset.push_back("SSL_CERT_FILE");
    return std::make_unique<Proc>(argv, env, unset);
}

testsupport::RunResult RunRelay(const std::vector<std::string>& args, const std::string& input,
                                std::map<std::string, std::string> env) {
    auto p = Relay(args, std::move(env));
    p->Send(input);
    // End of file after the input keeps a program that asks for more from waiting until the
    // time-out.
    p->CloseInput();
    testsupport::RunResult r;
    r.status = p->Wait(30s);
    // Real results are never negative, so -1 can only mean that Wait gave up.
    r.timedOut = r.status == -1;
    r.out = p->Out();
    r.err = p->Err();
    return r;
}

std::string Field(const std::string& line, const std::string& key) {
    std::string k = "\"" + key + "\":\"";
    size_t p = line.find(k);
    if (p == std::string::npos) return {};
    // Skips past the opening quote and takes the text up to the next one: for key op,
    // "op":"create" gives create. Escaped quotes are not treated specially.
    p += k.size();
    return line.substr(p, line.find('"', p) - p);
}

DeadPort::DeadPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The address was zeroed, so the port is 0 and the system picks a free one, which getsockname
    // then reports. Without listen, connections to it are refused.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

DeadPort::~DeadPort() { close(fd_); }

std::string MakeFile(const std::string& path, size_t size, unsigned char fill) {
    testsupport::WriteFile(path, std::string(size, char(fill)));
    return path;
}

namespace {

void Tool(const std::vector<std::string>& argv) {
    auto r = testsupport::Run(argv);
    if (r.status != 0) throw std::runtime_error(argv[0] + " failed: " + r.err);
}

// Bytes that differ from block to block, so that a misplaced block shows.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    // 131 * 2048 is a multiple of 256, so the first term alone would repeat in each 2048-byte
    // block. Adding the block number shifts every block: byte 0 is 0, byte 2048 is 1. The pattern
    // repeats after 256 blocks, or 512 KiB, which is more than the default payload.
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 131 + i / 2048) & 0xFF);
    return s;
}

}  // namespace

std::string MakeIso(const testsupport::TempDir& dir, const std::string& name, size_t payload) {
    // The source directory takes its name from the image, so images with different names can share
    // one TempDir.
    std::string src = dir.file(name + ".d");
    mkdir(src.c_str(), 0700);
    testsupport::WriteFile(src + "/DATA.BIN", Pattern(payload));
    std::string iso = dir.file(name);
    Tool({"/usr/bin/genisoimage", "-quiet", "-V", "MEDIATEST", "-o", iso, src});
    return iso;
}

std::string MakeFat(const testsupport::TempDir& dir, const std::string& name, unsigned kib,
                    const std::vector<std::string>& mkfsArgs) {
    std::string img = dir.file(name);
    // With -C mkfs.fat creates the image file itself, and the size after the file name counts in
    // KiB: 1440 gives a 1.44 MB floppy.
    std::vector<std::string> argv = {"/usr/sbin/mkfs.fat", "-C"};
    argv.insert(argv.end(), mkfsArgs.begin(), mkfsArgs.end());
    argv.insert(argv.end(), {img, std::to_string(kib)});
    Tool(argv);
    std::string file = dir.file(name + ".txt");
    testsupport::WriteFile(file, Pattern(20000));
    // With -i, mtools works on the image file directly, with :: standing for its root, so no mount
    // and no root rights are needed.
    Tool({"/usr/bin/mcopy", "-i", img, file, "::DATA.TXT"});
    return img;
}

}  // namespace mrtest
