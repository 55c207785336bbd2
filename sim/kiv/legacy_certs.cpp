/*
 * Serves the certificate commands by copying between named files, and hands out one-shot replies
 * stored in the Legacy area. "sslcert" is the transfer file in both directions, while "cert.1" and
 * "cert.2" hold what is installed. LegacyRunCommand asks LegacyTakeSequence before anything else
 * and LegacyCertCommand after the scripted replies.
 */
#include "legacy_certs.hpp"

#include "legacy_files.hpp"

namespace kivsim::kiv {

namespace {

constexpr uint8_t kInvalidArgument = 12;
constexpr uint8_t kNoFile = 2;
constexpr std::string_view kCsr =
    "-----BEGIN CERTIFICATE REQUEST-----\n"
    "S0lWU0lNIENTUiBvZiB0aGUgc2ltdWxhdGVkIEtpdg==\n"
    "-----END CERTIFICATE REQUEST-----\n";

// A command claimed here is always answered, so bad arguments give status 12 instead of unknown
// command.
bool IsCertCommand(std::string_view c) {
    return c.starts_with("sslcertdownload") || c.starts_with("sslcertget") || c.starts_with("sslcsrgen");
}

// The type of "-t T" after the command word; 1 without one, 0 when bad.
unsigned CertType(std::string_view command) {
    // The rest of the line must be the number: "-t 2" gives 2, while "-t 3" exceeds the maximum
    // and gives 0, as "-t 0" does.
    auto at = command.find(" -t ");
    if (at == std::string_view::npos) return 1;
    auto n = ParseNumber(command.substr(at + 4), 2);
    return n ? *n : 0;
}

std::string CertFile(unsigned type) { return "cert." + std::to_string(type); }

}  // namespace

void LegacyAddSequence(Txn& txn, std::string_view match, uint8_t status, std::string_view reply) {
    Area& a = txn.area(AreaId::Legacy);
    // Appends at the first free number, because LegacyTakeSequence walks from 0 to the first gap.
    unsigned n = 0;
    while (a.Has(Key("seq", n) + ".match")) ++n;
    a.SetText(Key("seq", n) + ".match", match);
    a.Set(Key("seq", n) + ".status", {status});
    a.SetText(Key("seq", n) + ".reply", reply);
}

void LegacyClearSequences(Txn& txn) {
    Area& a = txn.area(AreaId::Legacy);
    for (const auto& k : a.Keys("seq.")) a.Erase(k);
}

std::optional<LegacyReply> LegacyTakeSequence(Txn& txn, std::string_view command) {
    Area& a = txn.area(AreaId::Legacy);
    for (unsigned n = 0; a.Has(Key("seq", n) + ".match"); ++n) {
        std::string base = Key("seq", n);
        // The whole command must be equal; '*' has no special meaning here. Two entries for one
        // command answer its first and second call, and a third call falls through to the other
        // handlers.
        if (a.Has(base + ".used") || a.GetText(base + ".match") != command) continue;
        // The entry is marked rather than erased, since a gap would hide the entries after it.
        a.Set(base + ".used", {1});
        return LegacyReply{a.GetOr(base + ".status", {0})[0], a.GetText(base + ".reply")};
    }
    return std::nullopt;
}

std::optional<LegacyReply> LegacyCertCommand(Txn& txn, std::string_view command) {
    if (!IsCertCommand(command)) return std::nullopt;
    if (command.starts_with("sslcertdownload")) {
        unsigned type = CertType(command);
        auto file = LegacyReadFile(txn, "sslcert");
        if (!type) return LegacyReply{kInvalidArgument, "ERROR: invalid certificate type"};
        if (!file) return LegacyReply{kNoFile, "ERROR: no certificate uploaded"};
        LegacyStoreFile(txn, CertFile(type), *file);
        return LegacyReply{0, ""};
    }
    if (command.starts_with("sslcertget")) {
        unsigned type = CertType(command);
        if (!type) return LegacyReply{kInvalidArgument, "ERROR: invalid certificate type"};
        auto file = LegacyReadFile(txn, CertFile(type));
        if (!file) return LegacyReply{kNoFile, "ERROR: no certificate installed"};
        LegacyStoreFile(txn, "sslcert", *file);
        return LegacyReply{0, ""};
    }
    if (command == "sslcsrgen -g") {
        LegacyStoreFile(txn, "sslcsr", Bytes(kCsr.begin(), kCsr.end()));
        return LegacyReply{0, ""};
    }
    // The request is stored at once by -g, so the status reads as done.
    if (command == "sslcsrgen -s") return LegacyReply{0, "0\r\n"};
    return LegacyReply{kInvalidArgument, ""};
}

}  // namespace kivsim::kiv
