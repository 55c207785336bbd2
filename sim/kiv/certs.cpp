/*
 * Answers reads and writes of certificate, CSR and SSH key items on top of the plain
 * extended-configuration store. The read path calls CertBeforeRead first, which may advance a CSR,
 * then CertRecordForRead, which supplies the record or leaves it to the store. CSR generation
 * keeps its state in the ipmi area: CsrGenerateAction sets csr.pending and csr.left, status reads
 * count csr.left down, and FinishCsr writes the outcome to the ExtCfg area. Certificate views are
 * rebuilt from the stored certificate on a read and are not stored.
 */
#include "certs.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "extcfg.hpp"
#include "extcfg_tables.hpp"

namespace kivsim::kiv {

namespace {

constexpr unsigned kCertToken = 0x16;
constexpr unsigned kUserCertToken = 0x1C;
constexpr unsigned kSslToken = 0x09;
constexpr unsigned kSshKeyToken = 0x2B;
constexpr unsigned kCsrIndex = 3;
constexpr unsigned kCsrStatusIndex = 4;
constexpr uint8_t kCsrDone = 0, kCsrBusy = 12, kCsrFailed = 13, kCsrNone = 14;

// Makes an OpenSSL free function part of the pointer's type. F must return void, so the BIO alias
// names BIO_free_all and not BIO_free, which returns an int.
template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ReqPtr = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// Tries PEM first and falls back to DER, as the stored bytes may be either; null when neither
// parses. d2i_X509 advances the pointer it is given, hence the local p.
X509Ptr ParseCertificate(const Bytes& stored) {
    BioPtr bio(BIO_new_mem_buf(stored.data(), static_cast<int>(stored.size())));
    if (!bio) return nullptr;
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (cert) return cert;
    const unsigned char* p = stored.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(stored.size())));
}

std::string TimeText(const ASN1_TIME* time) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || ASN1_TIME_print(bio.get(), time) != 1) return "";
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

std::string NameText(const X509_NAME* name) {
    char buf[1024] = {};
    X509_NAME_oneline(name, buf, sizeof buf);
    return buf;
}

// The Kiv's text of a certificate, or nullopt when none is stored or it
// cannot be read as one.
std::optional<Bytes> ViewOf(Txn& t, unsigned token, unsigned index) {
    auto stored = t.area(AreaId::ExtCfg).Get(Key("group", token, index));
    if (!stored || stored->empty()) return std::nullopt;
    X509Ptr cert = ParseCertificate(*stored);
    if (!cert) return std::nullopt;
    std::string serial;
    if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert.get()), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
            serial = hex;
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    std::string text = "serial=" + serial + "\n";
    text += "subject=" + NameText(X509_get_subject_name(cert.get())) + "\n";
    text += "issuer=" + NameText(X509_get_issuer_name(cert.get())) + "\n";
    text += "notBefore=" + TimeText(X509_get0_notBefore(cert.get())) + "\n";
    text += "notAfter=" + TimeText(X509_get0_notAfter(cert.get())) + "\n";
    return Bytes(text.begin(), text.end());
}

// The text of field k of the subject record (token 0x09).
std::string SubjectField(const std::vector<Bytes>& fields, size_t k) {
    // A field still carries its one-byte length, which is skipped: 03 'K' 'i' 'v' gives "Kiv".
    if (k >= fields.size() || fields[k].empty()) return "";
    return std::string(fields[k].begin() + 1, fields[k].end());
}

std::optional<Bytes> MakeCsr(Txn& t) {
    const ExtGroup* g = FindGroup(kSslToken);
    auto record = ExtCfgRecord(t, kSslToken, 0);
    if (!g || !record) return std::nullopt;
    auto fields = SplitFields(*g, *record);
    if (!fields) return std::nullopt;
    const Bytes& ks = (*fields)[0];
    // The key size is little-endian and its low two bytes are enough: 00 08 00 00 gives 0 | 8 << 8
    // = 2048. Sizes other than 1024 and 2048 become 2048.
    unsigned bits = ks.size() == 4 ? (ks[0] | (ks[1] << 8)) : 0;
    if (bits != 1024 && bits != 2048) bits = 2048;
    KeyPtr key(EVP_RSA_gen(bits));
    ReqPtr req(X509_REQ_new());
    if (!key || !req) return std::nullopt;
    X509_NAME* name = X509_REQ_get_subject_name(req.get());
    // Entries are added in this order, from country to e-mail, while the numbers index the
    // record's fields, where field 0 is the key size. Empty fields are left out of the name.
    static const struct {
        size_t field;
        const char* entry;
    } kEntries[] = {{6, "C"}, {5, "ST"}, {4, "L"}, {2, "O"}, {3, "OU"}, {1, "CN"}, {7, "emailAddress"}};
    for (const auto& e : kEntries) {
        std::string v = SubjectField(*fields, e.field);
        if (!v.empty() &&
            !X509_NAME_add_entry_by_txt(name, e.entry, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.c_str()),
                                        -1, -1, 0))
            return std::nullopt;
    }
    // Signing comes last because the signature covers the subject and the public key.
    // X509_REQ_sign returns the signature's length, so zero or less is failure.
    if (!X509_REQ_set_pubkey(req.get(), key.get()) || X509_REQ_sign(req.get(), key.get(), EVP_sha256()) <= 0)
        return std::nullopt;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509_REQ(bio.get(), req.get()) != 1) return std::nullopt;
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return Bytes(data, data + n);
}

// Ends a generation: clears the pending state, then stores the CSR and its status. On failure only
// the status record changes, so a CSR from an earlier run stays readable at index 3.
void FinishCsr(Txn& t) {
    Area& a = t.ipmi();
    a.Erase("csr.pending");
    a.Erase("csr.left");
    std::optional<Bytes> csr = a.Has("csr.fail") ? std::nullopt : MakeCsr(t);
    if (csr) SetExtCfgRecord(t, kCertToken, kCsrIndex, *csr);
    SetExtCfgRecord(t, kCertToken, kCsrStatusIndex, {csr ? kCsrDone : kCsrFailed});
}

}  // namespace

void CsrGenerateAction(Txn& t) {
    Area& a = t.ipmi();
    Bytes busy = a.GetOr("csr.busy", {});
    a.Set("csr.pending", {1});
    a.Set("csr.left", {busy.empty() ? uint8_t{0} : busy[0]});
    SetExtCfgRecord(t, kCertToken, kCsrStatusIndex, {kCsrBusy});
    if (busy.empty() || busy[0] == 0) FinishCsr(t);
}

void CertBeforeRead(Txn& t, unsigned token, unsigned index, unsigned offset) {
    // Only the first chunk of a status read counts, so a record fetched in several pieces advances
    // the countdown once.
    if (token != kCertToken || index != kCsrStatusIndex || offset != 0) return;
    Area& a = t.ipmi();
    if (!a.Has("csr.pending")) return;
    Bytes left = a.GetOr("csr.left", {0});
    // With csr.left at 2, two status reads find 2 and 1 and still report busy; the third finds 0
    // and finishes, so it already answers the final status.
    if (!left.empty() && left[0] > 0) {
        a.Set("csr.left", {static_cast<uint8_t>(left[0] - 1)});
        return;
    }
    FinishCsr(t);
}

bool CertRecordForRead(Txn& t, unsigned token, unsigned index, std::optional<Bytes>& record) {
    // Views 5 and 6 are derived from the certificates stored at 1 and 2.
    if (token == kCertToken && (index == 5 || index == 6)) {
        record = ViewOf(t, kCertToken, index - 4);
        return true;
    }
    if (token == kCertToken && index == kCsrStatusIndex) {
        record = t.area(AreaId::ExtCfg).Get(Key("group", token, index)).value_or(Bytes{kCsrNone});
        return true;
    }
    if (token == kUserCertToken) {
        record = index >= 1 && index <= 32 ? ViewOf(t, token, index) : std::nullopt;
        return true;
    }
    if (token == kSshKeyToken) {
        record = ExtCfgRecord(t, token, index);
        // The Kiv marks a record it has filled with a non-zero first byte.
        if (record && !record->empty()) (*record)[0] = 1;
        return true;
    }
    return false;
}

std::optional<Answer> CertWrite(Txn& t, unsigned token, unsigned index, unsigned mask, const Bytes& payload) {
    if (token != kSshKeyToken) return std::nullopt;
    const ExtGroup* g = FindGroup(token);
    if (!g || index < g->minIndex || index > g->maxIndex) return Cc(cc::kInvalidField);
    auto incoming = SplitFields(*g, payload);
    if (!incoming) return Cc(cc::kInvalidField);
    auto stored = SplitFields(*g, *ExtCfgRecord(t, token, index));
    if (!stored) stored = SplitFields(*g, EmptyRecord(*g));
    // Bit 0 clears the key whose number is in field 0; bits 1 to 4 replace keys. Clearing runs
    // first, so a write that does both to one key keeps the new text.
    if (mask & 0x01) {
        const unsigned key = (*incoming)[0][0];
        if (key < 1 || key > 4) return Cc(cc::kInvalidField);
        (*stored)[key] = Bytes{0, 0};
    }
    for (unsigned k = 1; k <= 4; ++k)
        if (mask & (1u << k)) (*stored)[k] = (*incoming)[k];
    (*stored)[0] = Bytes{0};
    Bytes merged;
    for (const Bytes& f : *stored) merged.insert(merged.end(), f.begin(), f.end());
    SetExtCfgRecord(t, token, index, merged);
    return Ok();
}

}  // namespace kivsim::kiv
