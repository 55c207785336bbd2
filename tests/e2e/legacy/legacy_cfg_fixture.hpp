// An older Kiv for the configuration tests: kivsimd's legacy TCP face on a
// loopback address of its own, user root with password pw, and korvex -r
// run against it; the objects, faults and frames of the simulation.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy_fixture.hpp"
#include "proc.hpp"

namespace legacytest {

using testsupport::RunResult;

class Kiv {
public:
    explicit Kiv(std::string addr) : addr_(std::move(addr)), sim_(std::vector<std::string>{"--legacy-tcp", addr_})
    {
        sim_.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n");
    }
    const KivSim& sim() const { return sim_; }
    void Ctl(const std::vector<std::string>& args) const { sim_.Ctl(args); }
    void Type(const std::string& type) const { Ctl({"legacy", "obj", "set", "1", "2", "0", type}); }
    void Set(const std::string& g, const std::string& o, int i, const std::string& v) const
    {
        Ctl({"legacy", "cfg", "set", g, o, std::to_string(i), v});
    }
    std::string Get(const std::string& g, const std::string& o, int i = 0) const
    {
        auto r = sim_.Kivctl({"legacy", "cfg", "get", g, o, std::to_string(i)});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
    }
    void Fault(const std::vector<std::string>& args) const
    {
        std::vector<std::string> a{"fault", "add"};
        a.insert(a.end(), args.begin(), args.end());
        Ctl(a);
    }
    // korvex -r ADDR -u root -p pw ARGS; with a prefix, through /bin/sh
    // running that prefix first (a file-size limit, say).
    RunResult K(const std::vector<std::string>& args, const std::string& shellPrefix = "") const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_, "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!shellPrefix.empty()) argv.insert(argv.begin(), {"/bin/sh", "-c", shellPrefix + "; exec \"$0\" \"$@\""});
        testsupport::RunOptions o;
        o.timeout = std::chrono::milliseconds(120000);
        return testsupport::Run(argv, o);
    }
    const std::string& addr() const { return addr_; }
    // The request-log lines of type-3 frames on object G.O.I.
    size_t ObjectFrames(const std::string& obj) const
    {
        size_t n = 0;
        for (const auto& l : sim_.Log("tcp")) n += Has(l, "\"obj\":\"" + obj + "\"") ? 1 : 0;
        return n;
    }
    // Whether a type-5 frame carried exactly this command.
    bool Sent(const std::string& command) const
    {
        for (const auto& l : sim_.Log("tcp"))
            if (Has(l, "\"type\":\"5\"") && Has(l, Hex(command) + "00")) return true;
        return false;
    }

private:
    std::string addr_;
    KivSim sim_;
};

inline void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

inline std::vector<std::string> Cat(const std::string& word, const std::vector<std::string>& rest)
{
    std::vector<std::string> all{word};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace legacytest
