// korvex -r's client-side subcommands against one kivsimd per test, logged
// in as root: the command lines that reached /cgi-bin/exec (as the request
// log masks them), scripted exec replies and the firmware's own answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "proc.hpp"

namespace remotetest {

using testsupport::RunResult;

inline const std::string kClear = std::string("\r").append(77, ' ').append("\r");

// The value of "KEY":"..." in a request-log line, JSON escapes undone.
inline std::string Field(const std::string& line, const std::string& key)
{
    std::string marker = "\"" + key + "\":\"";
    size_t at = line.find(marker);
    if (at == std::string::npos) return "";
    std::string out;
    for (size_t i = at + marker.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            char c = line[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += line[i];
        }
    }
    return out;
}

class RemoteCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<KivSim>();
        sim_->Ctl({"remote-user", "add", "root", "calvin"});
        addr_ = "127.0.0.1:" + std::to_string(sim_->port());
    }

    std::vector<std::string> Args(const std::vector<std::string>& words) const
    {
        std::vector<std::string> args{testsupport::BinPath("korvex"), "-r", addr_, "-u", "root", "-p", "calvin"};
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }

    RunResult Run(const std::vector<std::string>& words) const
    {
        testsupport::RunOptions o;
        o.env["SSL_CERT_FILE"] = Certificates::Get().caPem;
        o.unsetEnv = {"KIV_ACCEPT_UNVERIFIED_CERT"};
        o.timeout = timeout_;
        return testsupport::Run(Args(words), o);
    }

    // The command lines that reached /cgi-bin/exec since the last Clear, as logged.
    std::vector<std::string> Execs() const
    {
        std::vector<std::string> out;
        for (const auto& l : Lines("exec")) out.push_back(Field(l, "line"));
        return out;
    }

    std::vector<std::string> Lines(const std::string& op) const
    {
        std::vector<std::string> out;
        auto log = sim_->Log();
        for (size_t i = seen_; i < log.size(); ++i)
            if (log[i].find("\"op\":\"" + op + "\"") != std::string::npos) out.push_back(log[i]);
        return out;
    }

    void Clear() { seen_ = sim_->Log().size(); }

    void Script(const std::string& line, int code, const std::string& output) const
    {
        sim_->Ctl({"remote-exec", "set", line, std::to_string(code), output});
    }

    std::string Fw(const std::string& line) const { return sim_->Kivctl({"mw", "run", line}).out; }

    std::unique_ptr<KivSim> sim_;
    std::string addr_;
    testsupport::TempDir dir_;
    size_t seen_ = 0;
    std::chrono::milliseconds timeout_{60000};   // of one korvex run
};


}  // namespace remotetest
