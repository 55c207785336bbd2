#include "raw.hpp"

namespace kivsim::kiv {

RawAnswer HandleRaw(Txn& t, unsigned netfn, unsigned command, const Bytes& request) {
    (void)t;
    (void)netfn;
    (void)command;
    (void)request;
    return {cc::kInvalidCommand, {}};
}

std::string RawRequestForLog(unsigned netfn, unsigned command, const Bytes& request) {
    (void)netfn;
    (void)command;
    return Hex(request);
}

bool RawReplyLoggable(unsigned netfn, unsigned command, const Bytes& request) {
    (void)netfn;
    (void)command;
    (void)request;
    return true;
}

}  // namespace kivsim::kiv
