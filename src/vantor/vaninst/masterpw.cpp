// setmasteruserpw: sets the master user's password through libsetupinst.
// The passwords are copied out of the argument vector and wiped there at
// once; they reach no output, message or log.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "setupinst.h"
#include "vaninst.hpp"

namespace {

// Turns the command's parameters into one ICFLSetMasterPswd call while holding the passwords in
// local fixed-size copies. CmdSetMasterUserPw copies both texts into Secret objects, wipes the
// argument values and only then deals with help, validation and lengths. When encoded is set,
// Decode turns each hexadecimal text into a Plain object first; otherwise the copied text is
// passed on as it stands. Error exits after the validation test go through Failed, which prints a
// closing message and hands the status back.
constexpr u32 kMaxPswdLen = 255;
// Encoded: "0x" and two hexadecimal digits per character.
constexpr u32 kMaxEncodedLen = 2 + 2 * kMaxPswdLen;

using Secret = vncmdutil::SecretCopy<kMaxEncodedLen>;
using Plain = vncmdutil::SecretCopy<kMaxPswdLen>;

// CmdSetMasterUserPw fills these on each call, since the texts carry kMaxPswdLen; kRows keeps
// pointers to them, so they need static storage.
char gNewPwHelp[64];
char gOldPwHelp[64];
const VNCmdParamRow kRows[] = {
    {"newpw", SM_VT_ASTRING, gNewPwHelp},
    {"oldpw", SM_VT_ASTRING, gOldPwHelp},
    {"encoded", SM_VT_BOOLN, "new password is encoded"},
};
const VNCmdHelpRecord kHelp = {
    "Sets password for master user",
    "This command allows you to set the password for the master user.\n"
    "If old password is specified, the master user must exist and\n"
    "the old password must match the current password for the master user.\n"
    "If old password is not specified, the master user must not exist or\n"
    "the current password for the master user must be the default password.",
    kRows, static_cast<u32>(std::size(kRows))};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x" and pairs of hexadecimal digits, none of them "00" (a NUL would cut
// the password), decoded into out.
bool Decode(const char* text, Plain& out) {
    const size_t len = std::strlen(text);
    // An even length means that text[i + 1] in the loop below is a digit position and not the
    // terminator; "0x4" is refused here.
    if (len < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || len % 2 != 0) return false;
    // Each pair gives one character, so the longest text accepted is 2 + 2 * 255 = 512 characters.
    // The test comes before the first write to out.
    if ((len - 2) / 2 > kMaxPswdLen) return false;
    char* dst = out.data();
    for (size_t i = 2; i < len; i += 2) {
        // "0x41" gives hi 4 and lo 1, so 4 * 16 + 1 = 65, the letter 'A'.
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        *dst++ = static_cast<char>(hi * 16 + lo);
    }
    *dst = '\0';
    return true;
}

s32 Failed(VNCmdControl* pCtl, s32 status) {
    VNCmdErrf(pCtl, "Password setting failed\n");
    return status;
}

}  // namespace

s32 CmdSetMasterUserPw(VNCmdControl* pCtl, s32 n, astring** pp) {
    std::snprintf(gNewPwHelp, sizeof gNewPwHelp, "new password (required); maximum length is %u", kMaxPswdLen);
    std::snprintf(gOldPwHelp, sizeof gOldPwHelp, "old password (required); maximum length is %u", kMaxPswdLen);
    // Copied and wiped before anything else, the help included.
    const bool help = (pCtl->flags & VNCMD_FLAG_HELP) != 0;
    const astring* const secrets[] = {"newpw", "oldpw"};
    // Help counts as valid, so the passwords are still looked up and wiped; a failed validation
    // leaves both texts null, and the wipe runs all the same.
    const bool valid = help || VNCmdValidateSecretsInputParameter(pCtl, n, pp, &kHelp, secrets, 2);
    const astring* newText = valid ? SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "newpw", TRUE) : nullptr;
    const astring* oldText = valid ? SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "oldpw", TRUE) : nullptr;
    Secret newPw, oldPw;
    // A failed copy is only remembered here, because the limit depends on encoded, which has not
    // been read yet.
    const bool newFits = newText != nullptr && newPw.Assign(newText);
    const bool oldFits = oldText != nullptr && oldPw.Assign(oldText);
    // From here on newText and oldText serve only for null tests; the characters come from newPw
    // and oldPw.
    for (const astring* name : secrets) VNCmdWipeParamValues(n, pp, name);
    if (VNCmdPrintHelpCmdParamList(pCtl, &kHelp)) return SM_STATUS_SUCCESS;
    if (!valid) return SM_STATUS_BAD_PARAMETER;

    booln encoded = FALSE;
    if (!vncmdutil::BoolParam(pCtl, n, pp, "encoded", FALSE, &encoded)) return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
    const size_t limit = encoded ? kMaxEncodedLen : kMaxPswdLen;

    if (newText == nullptr) return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
    // A text that did not fit counts as limit + 1, which sends it to the "too long" branch below.
    const size_t newLen = newFits ? std::strlen(newPw.c_str()) : limit + 1;
    if (newLen == 0) {
        VNCmdErrf(pCtl, "Error! New password must be specified\n");
        return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
    }
    if (newLen > limit) {
        VNCmdErrf(pCtl, "Error! New password too long; maximum length is %u\n", kMaxPswdLen);
        return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
    }
    // A missing and an empty old password both give 0, and 0 becomes a null old password in the
    // library call.
    const size_t oldLen = oldText == nullptr ? 0 : (oldFits ? std::strlen(oldPw.c_str()) : limit + 1);
    if (oldLen > limit) {
        VNCmdErrf(pCtl, "Error! Old password too long; maximum length is %u\n", kMaxPswdLen);
        return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
    }

    s32 st;
    if (!encoded) {
        st = ICFLSetMasterPswd(newPw.c_str(), oldLen != 0 ? oldPw.c_str() : nullptr);
    } else {
        Plain newPlain, oldPlain;
        if (!Decode(newPw.c_str(), newPlain)) {
            VNCmdErrf(pCtl, "Error! new password improperly encoded\n");
            return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
        }
        if (oldLen != 0 && !Decode(oldPw.c_str(), oldPlain)) {
            VNCmdErrf(pCtl, "Error! old password improperly encoded\n");
            return Failed(pCtl, SM_STATUS_BAD_PARAMETER);
        }
        st = ICFLSetMasterPswd(newPlain.c_str(), oldLen != 0 ? oldPlain.c_str() : nullptr);
    }
    return st == SM_STATUS_SUCCESS ? st : Failed(pCtl, st);
}
