// kivctl legacy seq: reply sequences of text commands.
//   legacy seq MATCH STATUS [REPLY]   the next answer to the command MATCH
//                                     ("sslcertdownload ", "sslcertget -t 2",
//                                     "sslcsrgen -g", "sslcsrgen -s",
//                                     "d_fwupdate -s"); answers
//                                     of one command are taken in turn, then
//                                     the model answers. \r, \n, \t in REPLY.
//   legacy seqs --clear
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "legacy_certs.hpp"

using namespace kivsim::kiv;

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char c = s[++i];
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
    }
    return out;
}

}  // namespace

// -1 when the words are not a sequence subcommand.
int LegacySeqCmd(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "seqs" && args[1] == "--clear") {
        Txn t;
        LegacyClearSequences(t);
        return 0;
    }
    if ((args.size() != 3 && args.size() != 4) || args[0] != "seq") return -1;
    auto status = ParseNumber(args[2], 255);
    if (!status) return -1;
    Txn t;
    LegacyAddSequence(t, args[1], static_cast<uint8_t>(*status), args.size() == 4 ? Unescape(args[3]) : "");
    return 0;
}
