// kivctl media-*: seeds the media faces of kivsimd.
//   media-user NAME [PRIV]      adds or replaces a web user; the password is
//                               read from standard input (first line)
//   media-page PAGE [--status N] [--no-test-cookie] [--body TEXT | --reset]
//                               replaces the answer of a page (login, create,
//                               token, vmedia, logout); {cookie}, {token},
//                               {port} and {secure_port} are filled in
//   media-script cd|fd [FILE | --clear]   the redirection peer's script for a
//                               channel (standard input when FILE is absent)
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>

#include "kivctl.hpp"
#include "simstate.hpp"

namespace {

// Writes the state files behind the media pages: a salted user list, one override file per page
// and one script file per channel. Each command checks its words, gathers its input and only then
// takes the StateLock, so waiting on standard input never holds up other users of the state.
// UserCmd alone reads its file back before writing, because its entries share one file; the other
// two replace or remove a file of their own.
std::string Sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    // SHA-256 sets len to 32, so only that part of the larger buffer is turned into hex.
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return kivsim::HexBytes(md, len);
}

int UserCmd(const std::vector<std::string>& args) {
    // A colon separates the fields of an entry and a newline ends it, so a name holding either
    // would break the file's format.
    if (args.empty() || args[0].empty() || args[0].find(':') != std::string::npos || args[0].find('\n') != std::string::npos) {
        std::fprintf(stderr, "usage: kivctl media-user NAME [PRIV]  (password on standard input)\n");
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    unsigned char saltRaw[8];
    RAND_bytes(saltRaw, sizeof saltRaw);
    std::string salt = kivsim::HexBytes(saltRaw, sizeof saltRaw);
    // The digest covers the salt in its hex form followed by the password, so a check must hash
    // the same text and not the raw salt bytes. The privilege is 4 when none is given.
    std::string entry = args[0] + ":" + salt + ":" + Sha256Hex(salt + password) + ":" + (args.size() > 1 ? args[1] : "4") + "\n";
    // Held from the read to the write, so that an entry added by another process in between is not
    // lost.
    kivsim::StateLock lock;
    std::string out;
    if (auto users = kivsim::ReadStateFile("media_users")) {
        std::istringstream in(*users);
        // The colon belongs to the comparison: replacing bob drops the line starting with bob: but
        // keeps bobby. The new entry goes to the end.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(args[0] + ":", 0) != 0) out += line + "\n";
    }
    return kivsim::WriteStateFile("media_users", out + entry) ? 0 : 1;
}

int PageCmd(const std::vector<std::string>& args) {
    static const char* kPages[] = {"login", "create", "token", "vmedia", "logout"};
    bool known = false;
    for (const char* p : kPages) known = known || (!args.empty() && args[0] == p);
    if (!known) {
        std::fprintf(stderr, "usage: kivctl media-page login|create|token|vmedia|logout [--status N] [--no-test-cookie] [--body TEXT | --reset]\n");
        return 2;
    }
    std::string status = "200", body;
    bool cookie = true;
    for (size_t i = 1; i < args.size(); ++i) {
        // Reset acts as soon as it is reached: options before it are discarded and words after it
        // are not looked at. A page without an override also gives 0.
        if (args[i] == "--reset") {
            kivsim::StateLock lock;
            unlink(kivsim::StatePath("media_page_" + args[0]).c_str());
            return 0;
        }
        if (args[i] == "--no-test-cookie") cookie = false;
        else if (args[i] == "--status" && i + 1 < args.size()) status = args[++i];
        else if (args[i] == "--body" && i + 1 < args.size()) body = args[++i];
        else { std::fprintf(stderr, "kivctl media-page: unknown argument %s\n", args[i].c_str()); return 2; }
    }
    kivsim::StateLock lock;
    // The first line carries the settings and the rest is the body, which may have lines of its
    // own. With --status 403 --no-test-cookie --body Denied the file holds "status=403 nocookie",
    // a newline and "Denied".
    return kivsim::WriteStateFile("media_page_" + args[0], "status=" + status + (cookie ? "" : " nocookie") + "\n" + body) ? 0 : 1;
}

int ScriptCmd(const std::vector<std::string>& args) {
    if (args.empty() || (args[0] != "cd" && args[0] != "fd")) {
        std::fprintf(stderr, "usage: kivctl media-script cd|fd [FILE | --clear]\n");
        return 2;
    }
    std::string text;
    // Clearing stores an empty script and leaves the file in place, unlike the page reset, which
    // removes its file.
    if (args.size() > 1 && args[1] == "--clear") {
        text.clear();
    } else if (args.size() > 1) {
        FILE* f = std::fopen(args[1].c_str(), "r");
        if (!f) { std::perror(args[1].c_str()); return 1; }
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    kivsim::StateLock lock;
    return kivsim::WriteStateFile("media_script_" + args[0], text) ? 0 : 1;
}

const KivctlCommand kUser{"media-user", "media-user NAME [PRIV]   add a web user of the media pages (password on stdin)", UserCmd};
const KivctlCommand kPage{"media-page", "media-page PAGE [...]    replace a media page's answer (--reset restores it)", PageCmd};
const KivctlCommand kScript{"media-script", "media-script cd|fd [FILE|--clear]  script of the media redirection peer", ScriptCmd};
KivctlRegistrar regUser(&kUser);
KivctlRegistrar regPage(&kPage);
KivctlRegistrar regScript(&kScript);

}  // namespace
