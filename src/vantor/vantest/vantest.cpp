// vantest: the Vantor test utility. Its command table.
#include "vantest.hpp"

namespace {

CDTEntry cdt[] = {
    {"oidview", CMDOIDView},
    {"listchildoid", CMDListChildOID},
    {"listparentoid", CMDListParentOID},
    {"datest", CMDDATest},
    {"daconftest", CMDDAConfTest},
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
    {"smosshutdown", CMDSMOSShutdown},
    {"smucs2getiphostname", CMDSMUCS2GetIPHostName},
    {"steventlistener", CMDSTEventListener},
    {"streqstresstest", CMDSTReqStressTest},
    {"streqsegfault", CMDSTReqSegFault},
    {"suptmemorytest", CMDSuptMemoryTest},
    {"suptmtxcreate", CMDSuptMtxCreate},
    {"suptmtxopen", CMDSuptMtxOpen},
    {"suptmtxtest", CMDSuptMtxTest},
    {"suptglbsmptest", CMDSuptGlbSmpTest},
    {"suptsemcreate", CMDSuptSemCreate},
    {"suptsemopen", CMDSuptSemOpen},
    {"suptevttest", CMDSuptEvtTest},
    {"suptthreadtest", CMDSuptThreadTest},
    {"suptthreadsandrtest", CMDSuptThreadSandRTest},
    {"suptinilistsections", CMDSuptIniListSections},
    {"suptinilistseckeys", CMDSuptIniListSecKeys},
    {"suptinitest", CMDSuptIniTest},
    {"suptsdotest", CMDSuptSDOTest},
    {"suptgetpathtest", CMDSuptGetPathTest},
    {"suptxmllogtest", CMDSuptXMLLogTest},
    {"suptxmlbuftest", CMDSuptXMLBufTest},
    {"suptxltapitest", CMDSuptXLTAPITest},
    {"suptthreadyield", CMDSuptThreadYield},
    {"supthashid", CMDSuptHashID},
    {"suptrwltest", CMDSuptRWLTest},
    {"suptlibtest", CMDSuptLibTest},
    {"suptflibtest", CMDSuptFLibTest},
    {"datatypeinfo", CMDDataTypeInfo},
    {"sysdebugset", CMDSysDebugSet},
    {"svclibtest", CMDSvcLibTest},
    {"dirlist", CMDDirList},
};
static_assert(sizeof cdt / sizeof cdt[0] == 47);

const VNCmdModuleInfo kModuleInfo = {"vantest", "Vantor test utility", "7.1.0"};

}  // namespace

CDTEntry* NVPCmdGetCDT(s32* pCount) { return VNCmdTableOf(cdt, pCount); }

const VNCmdModuleInfo* NVPCmdGetModuleInfo(void) { return &kModuleInfo; }
