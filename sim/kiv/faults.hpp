// Fault rules: "the next N calls of OP (whose logged arguments match) answer
// KIND". Rules live in the faults area, so that kivctl can add them before a
// program runs; each matching call uses up one count, and a spent rule is
// removed. The first live rule that matches applies.
//
// Kinds (what a face does with them is the face's business; the host library
// reads them as noted):
//   timeout         status 3 (driver time-out), no reply
//   status=HEX      that status word, no reply (e.g. status=10c3)
//   cc=HEX          completion code: status 0x1000|cc; raw requests answer it
//   noreply         a fetch gets status 0 without reply; a raw request is not
//                   delivered (HBRIDGECommand returns 0)
//   drvstatus=HEX, rspstatus=HEX   raw requests: that driver / response status
//   short, long     a reply one byte shorter / longer than it should be
//                   (raw responses, extended-configuration chunks)
//   zerohead        an extended-configuration chunk that holds the record's
//                   first byte (frame offset 5) answers it as 0
//   reply=HEX       status 0 and these reply bytes (raw requests: the reply
//                   data after a completion code 0)
//   status=HEX      (legacy.pipe, legacy.tcp) an answer frame carrying that
//                   firmware status byte (the low byte of HEX)
// Kinds of the older generations' message services (ops legacy.pipe,
// legacy.tcp, legacy.login, legacy.probe):
//   drop            close the connection instead of answering
//   silent          answer nothing; keep the connection until the peer closes
//   split           the answer in two writes, 200 ms apart
//   short=N         only the first N bytes of the answer (decimal)
//   staleid, wrongtype   an answer carrying the previous id / type + 2
//   pipestatus=HEX  a status message with that 32-bit word (FFFFFFF6: resetting)
//   chapcode=N      the login answers code N (decimal) in place of 3 or 4
//   chapid          the login's success packet carries another identifier
//   challenge=HEX   these bytes as the challenge packet
// Kinds of the file transfers (ops legacy.ftp, legacy.tftp; see the faces):
//   thirdparty      (legacy.ftp) a third party connects to the data port first
//   repeat          (legacy.tftp) an acknowledgement answered with the same block again
//   ack=N           (legacy.tftp) a data block acknowledged as block N (decimal)
// Kinds of the XML generation's pages (op legacy.xml; also drop, reply=HEX):
//   http=N          that HTTP status (decimal), with a small HTML body
//   nolength=N      the same without Content-Length, the connection kept open
//   rc=HEX, state=HEX   that <RC> / <STATE> in the answer
//   errpkt=HEX      a file packet answered by an error packet of that code
//   badsum          a file packet answer whose checksum byte is off
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kivmodel.hpp"

namespace kivsim::kiv {

using Args = std::vector<std::pair<std::string, std::string>>;

struct Fault {
    std::string kind;   // "timeout", "status", "cc", ...
    uint32_t value = 0;
    Bytes bytes;        // reply=
};

struct FaultRule {
    std::string op;        // entry point or page; "*" matches any
    std::string kind;      // as above, value included ("cc=cc")
    unsigned count = 1;
    Args match;            // argument name = value (hex, as logged)
};

// Parses "cc=cc", "timeout", ... into a Fault; nullopt for an unknown kind.
std::optional<Fault> ParseFaultKind(std::string_view text);

void AddFaultRule(Txn& txn, const FaultRule& rule);
std::vector<FaultRule> FaultRules(Txn& txn);
void ClearFaultRules(Txn& txn);

// Uses up one count of the first rule for `op` whose match pairs all equal
// the call's arguments.
std::optional<Fault> TakeFault(Txn& txn, std::string_view op, const Args& args);

}  // namespace kivsim::kiv
