// libsetupinst stand-in: the instrumentation configuration calls of vaninst.
// Nothing on the machine changes: each call is logged (face setupinst) and
// answered by the fault rules (kivctl fault add ICFLSetMasterPswd
// status=10F). Of a password only its length and SHA-256 digest are logged.
#pragma GCC visibility push(default)
#include "setupinst.h"
#pragma GCC visibility pop

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "simstate.hpp"
#include "vantorcall.hpp"

namespace {

s32 Call(const char* op, const kivsim::kiv::Args& args) {
    s32 status = 0;
    {
        kivsim::StateLock lock;
        if (const auto fault = vantorsim::TakeFaultStatus(op, args)) status = *fault;
    }
    kivsim::LogRequest("setupinst", op, args, status);
    return status;
}

void AddSecret(kivsim::kiv::Args& args, const char* name, const astring* text) {
    if (text == nullptr) {
        args.emplace_back(name, "none");
        return;
    }
    const size_t len = std::strlen(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (EVP_Digest(text, len, digest, &digestLen, EVP_sha256(), nullptr) != 1) digestLen = 0;
    args.emplace_back(std::string(name) + ".length", std::to_string(len));
    args.emplace_back(std::string(name) + ".sha256", kivsim::HexBytes(digest, digestLen));
}

}  // namespace

extern "C" {

s32 ICFLClearFaultThresholds(const astring* pINIFileName) {
    if (pINIFileName == nullptr) return SM_STATUS_BAD_PARAMETER;
    return Call("ICFLClearFaultThresholds", {{"inifile", pINIFileName}});
}

s32 ICFLSetMasterPswd(const astring* pNewPswd, const astring* pOldPswd) {
    if (pNewPswd == nullptr) return SM_STATUS_BAD_PARAMETER;
    kivsim::kiv::Args args;
    AddSecret(args, "newpw", pNewPswd);
    AddSecret(args, "oldpw", pOldPswd);
    return Call("ICFLSetMasterPswd", args);
}

}  // extern "C"
