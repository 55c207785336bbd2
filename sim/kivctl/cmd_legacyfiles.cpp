// kivctl legacy file: the older generations' file store of the simulated Kiv.
//   legacy file put NAME PATH|-     store the bytes of PATH ("-": all of
//                                   standard input) as NAME
//   legacy file get NAME [PATH]     the stored bytes, to standard output or
//                                   written to PATH; 1 when NAME is not stored
//   legacy file list                the stored names, one a line
//   legacy file del NAME            1 when NAME is not stored
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "legacy_files.hpp"

using namespace kivsim::kiv;

namespace {

std::optional<Bytes> ReadAll(const std::string& path) {
    if (path == "-") {
        std::string s(std::istreambuf_iterator<char>(std::cin), {});
        return Bytes(s.begin(), s.end());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// -1 when the words are not a file subcommand.
int LegacyFileCmd(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[0] != "file") return -1;
    const std::string& op = args[1];
    if (op == "list" && args.size() == 2) {
        Txn t;
        for (const auto& name : LegacyListFiles(t)) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (op == "put" && args.size() == 4) {
        auto data = ReadAll(args[3]);
        if (!data) {
            std::fprintf(stderr, "kivctl legacy file: cannot read %s\n", args[3].c_str());
            return 1;
        }
        Txn t;
        if (!LegacyStoreFile(t, args[2], *data)) {
            std::fprintf(stderr, "kivctl legacy file: cannot store %s\n", args[2].c_str());
            return 1;
        }
        return 0;
    }
    if (op == "get" && (args.size() == 3 || args.size() == 4)) {
        std::optional<Bytes> data;
        {
            Txn t;
            data = LegacyReadFile(t, args[2]);
        }
        if (!data) return 1;
        if (args.size() == 4) {
            std::ofstream out(args[3], std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
            return out ? 0 : 1;
        }
        std::fwrite(data->data(), 1, data->size(), stdout);
        return 0;
    }
    if (op == "del" && args.size() == 3) {
        Txn t;
        return LegacyDeleteFile(t, args[2]) ? 0 : 1;
    }
    return -1;
}
