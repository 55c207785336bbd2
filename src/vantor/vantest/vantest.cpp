// vantest: the Vantor test utility. Its command table.
#include "vantest.hpp"

namespace {

CDTEntry cdt[] = {
    {"oidview", CMDOIDView},
    {"listchildoid", CMDListChildOID},
    {"listparentoid", CMDListParentOID},
    {"datest", CMDNotInBuild},
    {"daconftest", CMDNotInBuild},
    {"ndxtest", CMDNDXTest},
    {"smilgetobjtimingtest", CMDSMILGetObjTimingTest},
    {"smgetdnssuffixname", CMDSMGetDNSSuffixName},
    {"smgetinetaddrlist", CMDSMGetInetAddrList},
    {"smgetipaddrlist", CMDSMGetIPAddrList},
    {"smgetiphostname", CMDSMGetIPHostName},
    {"sminetaddrutf8tonet", CMDSMInetAddrUTF8ToNetwork},
    {"sminetaddrnettoutf8", CMDSMInetAddrNetworkToUTF8},
    {"smipaddrasciitonet", CMDSMIPAddrASCIIToNetwork},
    {"smipaddrnettoascii", CMDSMIPAddrNetworkToASCII},
    {"smosshutdown", CMDNotInBuild},
    {"smucs2getiphostname", CMDSMUCS2GetIPHostName},
    {"steventlistener", CMDSTEventListener},
    {"streqstresstest", CMDSTReqStressTest},
    {"streqsegfault", CMDSTReqSegFault},
    {"suptmemorytest", CMDNotInBuild},
    {"suptmtxcreate", CMDNotInBuild},
    {"suptmtxopen", CMDNotInBuild},
    {"suptmtxtest", CMDNotInBuild},
    {"suptglbsmptest", CMDNotInBuild},
    {"suptsemcreate", CMDNotInBuild},
    {"suptsemopen", CMDNotInBuild},
    {"suptevttest", CMDNotInBuild},
    {"suptthreadtest", CMDNotInBuild},
    {"suptthreadsandrtest", CMDNotInBuild},
    {"suptinilistsections", CMDNotInBuild},
    {"suptinilistseckeys", CMDNotInBuild},
    {"suptinitest", CMDNotInBuild},
    {"suptsdotest", CMDNotInBuild},
    {"suptgetpathtest", CMDNotInBuild},
    {"suptxmllogtest", CMDNotInBuild},
    {"suptxmlbuftest", CMDNotInBuild},
    {"suptxltapitest", CMDNotInBuild},
    {"suptthreadyield", CMDNotInBuild},
    {"supthashid", CMDNotInBuild},
    {"suptrwltest", CMDNotInBuild},
    {"suptlibtest", CMDNotInBuild},
    {"suptflibtest", CMDNotInBuild},
    {"datatypeinfo", CMDNotInBuild},
    {"sysdebugset", CMDNotInBuild},
    {"svclibtest", CMDNotInBuild},
    {"dirlist", CMDDirList},
};
static_assert(sizeof cdt / sizeof cdt[0] == 47);

const VNCmdModuleInfo kModuleInfo = {"vantest", "Vantor test utility", "7.1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
