// Fixture of the IPMI family tests: a filled controller interface table in
// this process, bound to the host library stand-in of build/lib, over a
// state directory that is fresh for every test.
// The stand-in is seeded and given fault rules through kivctl; what the
// table sent is read back from the request log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivipmi.h"
#include "proc.hpp"

namespace families {

// One line of the request log.
struct Call {
    std::string op;
    std::map<std::string, std::string> args;
    long status = 0;

    // An argument as logged (hex), "<none>" when absent.
    std::string operator[](const std::string& key) const;
};

class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    KivIpmi* T() { return &table_; }

    // kivctl with the test's state directory; the test fails unless it exits 0.
    void Kivctl(std::vector<std::string> args);
    void Seed(const std::string& key, const std::string& hex) { Kivctl({"state", "set", key, hex}); }
    // Removes a value of the model, if it is there.
    void Unseed(const std::string& key);
    // The next `count` calls of `op` whose logged arguments match answer `kind`.
    void Fault(const std::string& op, const std::string& kind, unsigned count = 1,
               std::initializer_list<std::string> match = {});
    // A stored value of the model, as kivctl prints it.
    std::string Stored(const std::string& key);

    // The request log since the last ClearLog (or since start-up), optionally
    // only the calls of one entry point.
    std::vector<Call> Calls(const std::string& op = {}) const;
    // The `data` argument of the i-th call of `op`.
    std::string Data(const std::string& op, size_t i = 0) const;
    // Per call of `op`: the arguments `keys`, joined with '/' ("60/04").
    std::vector<std::string> Values(const std::string& op, std::initializer_list<const char*> keys) const;
    // The `data` of every call of `op` that wrote `param`.
    std::vector<std::string> Written(const std::string& op, const std::string& param) const;
    void ClearLog();
    std::string RawLog() const;

    // Runs `body` with every trace level on and no time stamps, and returns
    // what it wrote to standard output (traces and hex dumps).
    std::string Trace(const std::function<void()>& body);

private:
    KivIpmi table_{};
    std::unique_ptr<testsupport::TempDir> dir_;
    void* standIn_ = nullptr;
};

size_t Count(const std::string& hay, const std::string& needle);
// Bytes as the request log writes them ("0a1bff").
std::string HexOf(const std::string& bytes);
inline std::string HexOf(const uint8_t* data, size_t n) { return HexOf(std::string(reinterpret_cast<const char*>(data), n)); }

}  // namespace families
