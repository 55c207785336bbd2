// A service library of the Vantor (stand-in), built once per service with
// VANSVC_NAME (e.g. VANSVC_EVENTMGR): <NAME>_SMSvcLibAttach and
// <NAME>_SMSvcLibDetach, logged (face vansvc) and failing (answering 0) by
// rule: kivctl fault add VANSVC_EVENTMGR_SMSvcLibAttach noreply.
#include <cstdint>
#include <string>

#include "simstate.hpp"
#include "vantorcall.hpp"

#define VANSVC_CAT2(a, b) a##b
#define VANSVC_CAT(a, b) VANSVC_CAT2(a, b)

namespace {

uint16_t Call(const char* suffix) {
    const std::string op = std::string(VANSVC_TEXT) + suffix;
    std::optional<int32_t> fault;
    {
        kivsim::StateLock lock;
        fault = vantorsim::TakeFaultStatus(op, {});
    }
    kivsim::LogRequest("vansvc", op, {}, fault ? *fault : 0);
    return fault ? 0 : 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint16_t VANSVC_CAT(VANSVC_NAME, _SMSvcLibAttach)(void) {
    return Call("_SMSvcLibAttach");
}

extern "C" __attribute__((visibility("default"))) uint16_t VANSVC_CAT(VANSVC_NAME, _SMSvcLibDetach)(void) {
    return Call("_SMSvcLibDetach");
}
