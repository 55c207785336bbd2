// The Kiv's certificates, keys and CSR (tokens 0x16 and 0x1C) and its users'
// SSH public keys (token 0x2B). Certificates and keys are stored whole as
// written; the views are text the Kiv derives from the stored certificate;
// a CSR is generated from the subject fields of token 0x09.
#pragma once

#include <optional>

#include "ipmi.hpp"

namespace kivsim::kiv {

// The record a read of token/index answers, when it is one of the Kiv's
// derived items (views, the CSR status, the SSH keys): true with `record`
// set (nullopt: the item is absent); false for a stored group.
bool CertRecordForRead(Txn& t, unsigned token, unsigned index, std::optional<Bytes>& record);
// Before a read at offset 0: a pending CSR generation takes its next step.
void CertBeforeRead(Txn& t, unsigned token, unsigned index, unsigned offset);
// A write of token 0x2B (nullopt: another token's own write).
std::optional<Answer> CertWrite(Txn& t, unsigned token, unsigned index, unsigned mask, const Bytes& payload);
// Action 10 of token 0x14: start the generation of a CSR. ipmi keys:
// csr.busy (one byte N: N status reads say "in progress" first), csr.fail
// (present: the generation fails).
void CsrGenerateAction(Txn& t);

}  // namespace kivsim::kiv
