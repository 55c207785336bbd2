/*
 * Logs in over HTTPS, takes a session token and the two redirection ports from the answers, and
 * logs out again. RunWebSession drives the sequence and leaves its results in RelaySettings. The
 * parsers work on plain text by searching for a key and stepping over fixed or checked
 * punctuation, and return an error code with its text. The order matters: the certificate is
 * judged before the password is sent, and the session cookie must be in the client before the
 * token is requested.
 */
#include "websession.hpp"

#include <openssl/crypto.h>

#include <cctype>
#include <cstdio>

#include "certcheck.hpp"
#include "console.hpp"
#include "httpsclient.hpp"

namespace {

const std::string kBase = "/Applications/qarnUI/";

// The answer is taken by reference, so it is already filled when its status is read here, even
// with the request written as the first argument. A redirect such as 302 counts as failure.
bool Good(HttpResult r, const HttpResponse& a) { return r == HttpResult::Ok && a.status >= 200 && a.status < 300; }
bool TooLarge(const HttpResponse& a) { return a.overflow || a.body.size() > kMaxAnswerBody; }

// Clearing alone would leave the characters in memory; OPENSSL_cleanse is a write the compiler
// does not drop.
void Wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Asks whether a certificate that failed the checks is to be accepted.
void JudgeFirstCertificate(HttpsClient& client) {
    if (!client.LastCertFailed()) return;
    // Relies on PrintErr ending the program; if it returned, the question below would be asked
    // although unverified certificates are not allowed.
    if (!certcheck::UnverifiedAllowed()) {
        std::printf("Server Certificate Verification failed.\n");
        PrintErr(kErrPlain, "Quiting since Certificate Validation failed. ");
    }
    std::printf("Server Certificate Verification failed.\nEnter \"Yes\" to Continue or Any other key to quit.  ");
    std::fflush(stdout);
    std::string word;
    bool tooLong = false;
    bool got = console::ReadWord(word, 15, tooLong);
    // Makes "yes" and "Yes" equal; the cast is needed because toupper is undefined for negative
    // char values.
    for (auto& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (got) console::DiscardLine();
    if (!got || tooLong || word != "YES" || !client.AcceptLastCertificate())
        PrintErr(kErrPlain, "Quiting since Certificate Validation failed. ");
}

}  // namespace

// Needs at least one digit after the colon and one that is not 0: HAPI_STATUS':12 is refused,
// while 00 or a missing number is not. Testing digits instead of building a number means a long
// one cannot overflow.
bool LoginRefused(const std::string& body) {
    if (body.find("SESSION_COOKIE") != std::string::npos) return false;
    size_t key = body.find("HAPI_STATUS");
    if (key == std::string::npos) return false;
    size_t pos = key + 11;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\'' || body[pos] == '"')) ++pos;
    if (pos >= body.size() || body[pos] != ':') return false;
    ++pos;
    while (pos < body.size() && body[pos] == ' ') ++pos;
    size_t digits = pos;
    bool nonZero = false;
    while (pos < body.size() && std::isdigit(static_cast<unsigned char>(body[pos]))) nonZero |= body[pos++] != '0';
    return pos > digits && nonZero;
}

int ParseSessionCookie(const std::string& body, std::string& value, std::string& errText) {
    size_t key = body.find("SESSION_COOKIE");
    size_t priv = key == std::string::npos ? key : body.find("IPMI_PRIV", key);
    if (priv == std::string::npos) { errText = "Unable to find Session Cookie Info"; return kErrConnect; }
    // The name has 14 characters and the quote, space, colon, space and quote after it 5, hence
    // 19; the 3 are the quote, comma and quote before IPMI_PRIV. Signed arithmetic lets
    // overlapping positions show as a negative length. An empty cookie passes.
    long start = long(key) + 19, end = long(priv) - 3;
    if (end - start < 0 || end - start > long(kMaxSessionCookie)) { errText = "Buffer over flow"; return kErrOverflow; }
    value = body.substr(size_t(start), size_t(end - start));
    return 0;
}

int ParseSessionToken(const std::string& body, std::string& token, std::string& errText) {
    size_t key = body.find("SESSION_TOKEN");
    if (key == std::string::npos) { errText.clear(); return kErrConnect; }
    size_t close = body.find("},", key);
    // 13 characters of name plus the same 5 of punctuation; the 2 are the closing quote and a
    // space before the brace. Without a closing brace, end is -1 and the length test refuses it.
    long start = long(key) + 18, end = close == std::string::npos ? -1 : long(close) - 2;
    // No cut or empty token: the channels would be refused with it anyway.
    if (end - start <= 0 || end - start > long(kMaxToken)) { errText = "Invalid Session Token"; return kErrConnect; }
    token = body.substr(size_t(start), size_t(end - start));
    return 0;
}

int ParseVmediaPort(const std::string& body, bool secure, int& port, std::string& errText) {
    const std::string key = secure ? "V_STR_SECURE_PORT" : "V_STR_PORT";
    // Set in advance for the plain failure returns; cleared only on success.
    errText = "Unable to get the VMedia Configurations\n";
    size_t pos = body.find(key);
    if (pos == std::string::npos) return kErrConnect;
    pos += key.size();
    auto skipSpace = [&] { while (pos < body.size() && std::isspace(static_cast<unsigned char>(body[pos]))) ++pos; };
    if (pos >= body.size() || body[pos] != '\'') return kErrConnect;
    ++pos;
    skipSpace();
    if (pos >= body.size() || body[pos] != ':') return kErrConnect;
    ++pos;
    skipSpace();
    size_t comma = body.find(',', pos);
    if (comma == std::string::npos || comma == pos) return kErrConnect;
    std::string value = body.substr(pos, comma - pos);
    // Counts trailing blanks too, and keeps the number below to six digits, so n cannot overflow.
    if (value.size() > 6) { errText = "Buffer over flow while getting port"; return kErrOverflow; }
    long n = 0;
    size_t i = 0;
    while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) n = n * 10 + (value[i++] - '0');
    // The floppy port is the next one: both must be real ports.
    if (i == 0 || n < 1 || n > 65534) return kErrConnect;
    port = int(n);
    errText.clear();
    return 0;
}

void RunWebSession(RelaySettings& s) {
    certcheck::SetTrust(s.g_certPath, s.m_CertValidate);
    HttpsClient client(s.m_ipaddr, s.m_sslPortNum);
    HttpResponse a;
    std::string err;

    // 1. The login page; the certificate is judged once it has arrived.
    if (!Good(client.Request("GET", kBase + "login.htm", "", a, true), a)) PrintErr(kErrNoServer, "");
    JudgeFirstCertificate(client);

    // 2. The session.
    std::string form = "WEBVAR_USERNAME=" + HttpsClient::FormEncode(s.g_usr_name) +
                       "&WEBVAR_PASSWORD=" + HttpsClient::FormEncode(s.g_passwd) + "&WEBVAR_ISWUKLOGIN=0";
    Wipe(s.g_passwd);
    HttpResult r = client.Request("POST", kBase + "RPC/WEBSES/create.asp", form, a);
    // The form holds a second copy of the password, so it goes before the result is checked, as a
    // failure ends the program.
    Wipe(form);
    if (!Good(r, a)) PrintErr(kErrConnect, s.m_ipaddr);
    if (TooLarge(a)) PrintErr(kErrOverflow, "Buffer over flow during create.asp file read");
    if (LoginRefused(a.body)) PrintErr(kErrLoginRefused, "");
    std::string cookie;
    if (int e = ParseSessionCookie(a.body, cookie, err)) PrintErr(e, err);
    bool haveTest = false;
    // The first cookie called test is renamed and given the parsed session value; without one
    // there is nothing to carry the session, and the run ends.
    client.Cookies() = a.cookies;
    for (auto& c : client.Cookies()) {
        if (c.name != "test") continue;
        c.name = "SessionCookie";
        c.value = cookie;
        haveTest = true;
        break;
    }
    Wipe(cookie);
    Wipe(a.body);
    if (!haveTest) PrintErr(kErrConnect, "Invalid Cookie file got");

    // 3. The session token.
    if (!Good(client.Request("GET", kBase + "RPC/getsessiontoken.asp", "", a), a))
        PrintErr(kErrConnect, "Unable to create SessionToken.asp");
    if (TooLarge(a)) PrintErr(kErrOverflow, "Buffer over flow during SessionToken file read");
    if (int e = ParseSessionToken(a.body, s.m_session_token, err)) PrintErr(e, err);
    Wipe(a.body);

    // 4. The redirection ports.
    if (!Good(client.Request("GET", kBase + "RPC/getvmediacfg.asp", "", a), a))
        PrintErr(kErrConnect, "Unable to get the VMedia Configurations");
    if (TooLarge(a)) PrintErr(kErrOverflow, "Buffer over flow during VMedia Configurations file read");
    int port = 0;
    if (int e = ParseVmediaPort(a.body, s.sslFlag, port, err)) PrintErr(e, err);
    s.m_CDPortNum = port;
    s.m_FDPortNum = port + 1;

    // 5. Logout; its answer does not matter.
    client.Request("GET", kBase + "RPC/WEBSES/logout.asp", "", a);

    // 6. Nothing of the session stays but the token and the ports.
    Wipe(a.body);
    client.ClearCookies();
}
