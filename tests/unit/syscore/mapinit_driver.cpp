// mapinit_driver [-d] STEP...: runs object-layer steps against whatever
// libhostbridge.so.8 the loader finds and prints one line per step.
//
// Steps: map (MapInit), unmap (MapUninit), connect (ObjMgrConnect with every
// right bound), get CLASS PROPERTY, mw (KivMwCheckAvail), kivtype.
// A layer still started at the end is stopped.
#include <cstdio>
#include <string>
#include <vector>

#include "kivext.h"
#include "map.h"
#include "omapi.h"
#include "syscore.h"
#include "tracelog.h"

int main(int argc, char** argv)
{
    std::vector<std::string> steps(argv + 1, argv + argc);
    AuthContext local = {0xFFFFFFFF, 0, 1};
    ObjMgrHandle* handle = nullptr;
    const ClientInterfaceTable* client = ObjMgrGetInterface();
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        if (step == "-d") {
            TraceLogSetLevel(TRACE_LEVEL_ALL);
            TraceLogEnableTimestamps(0);
        } else if (step == "map") {
            std::printf("MapInit rc=%u\n", MapInit());
        } else if (step == "unmap") {
            uint32_t rc = MapUninit();
            std::printf("MapUninit rc=%u table=%s\n", rc, g_pKivIpmi != nullptr ? "set" : "null");
        } else if (step == "connect") {
            CIM_STATUS rc = client->connect(&handle);
            if (rc == CIM_OK) {
                client->setAuthContext(handle, &local);
            }
            std::printf("connect rc=%u\n", rc);
        } else if (step == "get" && i + 2 < steps.size()) {
            char out[256];
            CIM_STATUS rc = client->getProperty(handle, steps[i + 1].c_str(),
                                                steps[i + 2].c_str(), sizeof out, out);
            std::printf("get rc=%u %s\n", rc, rc == CIM_OK ? out : "");
            i += 2;
        } else if (step == "mw") {
            std::printf("mw=%u\n", KivMwCheckAvail());
        } else if (step == "kivtype") {
            std::printf("kivtype=%u\n", getKivType());
        } else {
            std::printf("unknown step %s\n", step.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    if (bMapInitialized != 0) {
        MapUninit();
    }
    return 0;
}
