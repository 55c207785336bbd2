// daconftest's configuration reader over any text: the input is up to
// three INI files (daconf.ini, the system file sys.ini and inc.ini, cut at
// each "\n====\n"); the master file loads, then the system file with the
// files it includes (which may include each other or themselves). The
// oracle: the load ends with one of its statuses, every test case's request
// fits the request words, every template it kept is valid and expands, and
// no substituted text passes its bound. Messages are dropped; the files
// stay in a private directory.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "daconf.hpp"
#include "fuzz_support.h"

// The support library stand-in's parse cache (sim/vantor/platsvc/ini.cpp).
extern "C" void SMINIParseCacheClear(void);

namespace {

const char* const kFiles[] = {"daconf.ini", "sys.ini", "inc.ini"};
char gDir[] = "/tmp/fuzz_daconf.XXXXXX";

void RemoveWorkDir() {
    for (const char* name : kFiles) unlink((std::string(gDir) + "/" + name).c_str());
    rmdir(gDir);
}

const std::string& WorkDir() {
    static const std::string dir = [] {
        Require(mkdtemp(gDir) != nullptr);
        std::atexit(RemoveWorkDir);
        return std::string(gDir);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* const discard = DiscardStream();
    const std::string& dir = WorkDir();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The load only reads the files: one that holds this input's part
    // already is left as it is.
    static std::string written[std::size(kFiles)];
    static bool made[std::size(kFiles)];
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const size_t cut = input.find("\n====\n");
        const std::string_view part = input.substr(0, cut);
        if (!made[i] || written[i] != part) {
            Require(WriteInPlace((dir + "/" + kFiles[i]).c_str(), part));
            written[i] = part;
            made[i] = true;
        }
        input = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 6);
    }

    VNCmdControl ctl{};
    ctl.pOutStream = discard;
    ctl.pErrStream = discard;
    daconf::DAConfig cfg;
    cfg.configPath = dir;
    s32 st = daconf::LoadConfigFile(&ctl, cfg, dir + "/daconf.ini", true, nullptr);
    if (st == 0) st = daconf::LoadSystemFiles(&ctl, cfg, dir + "/sys.ini");
    Require(st == 0 || st == daconf::kNoSections || st == daconf::kBadSection || st == SM_STATUS_NO_MEMORY);
    Require(cfg.loaded.size() <= daconf::kMaxFiles + 1);
    daconf::ApplyLists(cfg);
    for (const auto& [section, tc] : cfg.tests) {
        Require(tc.name.size() <= daconf::kNameLen && tc.desc.size() <= daconf::kDescLen);
        Require(tc.type == daconf::kTypeGet || tc.type == daconf::kTypeSet);
        const size_t extra = tc.type == daconf::kTypeSet ? 1 : 0;
        Require(daconf::kIdentityWords + tc.request.size() + extra <= daconf::kRequestWords);
        Require(daconf::kIdentityWords + tc.verify.size() <= daconf::kRequestWords);
        if (tc.type == daconf::kTypeSet) {
            Require(daconf::ValidTemplate(tc.setValue, daconf::TemplateKind::kInteger));
            const std::string v = daconf::ExpandTemplate(tc.setValue, daconf::TemplateKind::kInteger, 65535, nullptr);
            Require(v.size() <= tc.setValue.size() + 100);
        }
        if (tc.resultDesc) {
            Require(daconf::ValidTemplate(*tc.resultDesc, daconf::TemplateKind::kText));
            daconf::ExpandTemplate(*tc.resultDesc, daconf::TemplateKind::kText, 0, "%n%s");
        }
        Require(tc.desc.find('\0') == std::string::npos);
        for (const std::string& w : tc.request) Require(w.size() <= daconf::kMaxTextLen);
    }
    for (const auto& [name, value] : cfg.globals) {
        const std::string text = daconf::SubstStrReplace(cfg, "${" + name + "}");
        Require(text.size() <= daconf::kMaxTextLen);
    }
    // The stand-in's kept parses go with the input that made them.
    SMINIParseCacheClear();
    return 0;
}
