// What the Vantor e2e tests read: the simulation's request log, files and
// command listings.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "proc.hpp"

namespace vantortest {

inline std::string ReadOrNone(const std::string& path) {
    return std::filesystem::exists(path) ? testsupport::ReadFile(path) : "<none>";
}

inline std::string RequestLog(const std::string& stateDir) { return ReadOrNone(stateDir + "/requests.log"); }

// The requests.log lines of one operation.
inline std::vector<std::string> Logged(const std::string& stateDir, const std::string& op) {
    std::vector<std::string> lines;
    std::istringstream in(RequestLog(stateDir));
    for (std::string line; std::getline(in, line);)
        if (line.find("\"op\":\"" + op + "\"") != std::string::npos) lines.push_back(line);
    return lines;
}

// The names of a tool's "command=?" listing, in its order.
inline std::vector<std::string> ListedCommands(const std::string& out) {
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  command=", 0) == 0) names.push_back(line.substr(10));
    return names;
}

}  // namespace vantortest
