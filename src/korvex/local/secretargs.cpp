#include "secretargs.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "configtables.h"
#include "strlib.h"

namespace {

// The options before the subcommand that take an argument, of every path
// (-S is a flag on the remote path; the older-Kiv path takes it either way).
constexpr std::string_view kFrontWithArgument = "vlLtuprP";
// Subcommands whose -p carries a password or PIN.
constexpr const char* kSecretP[] = {"remoteimage", "norbalpartition", "sslcertupload"};
// config's options with an argument; its other words are flags or the value.
constexpr std::string_view kConfigWithArgument = "fgoi";

// The copies, alive until the process ends, wiped then.
struct Copies {
    std::vector<std::unique_ptr<char[]>> words;
    std::vector<size_t> sizes;
    ~Copies()
    {
        for (size_t i = 0; i < words.size(); ++i) explicit_bzero(words[i].get(), sizes[i]);
    }
};

Copies& Store()
{
    static Copies copies;
    return copies;
}

// Moves argv[i]'s text from `offset` on into a copy and wipes it in place.
void Hide(char** argv, int i, size_t offset = 0)
{
    char* word = argv[i];
    if (word == nullptr) return;
    const size_t length = std::strlen(word);
    if (offset >= length) return;
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), word, length + 1);
    explicit_bzero(word + offset, length - offset);
    argv[i] = copy.get();
    Copies& store = Store();
    store.sizes.push_back(length);
    store.words.push_back(std::move(copy));
}

bool IsOption(const char* word) { return word != nullptr && word[0] == '-' && word[1] != '\0'; }

bool Takes(std::string_view letters, char c) { return c != '\0' && letters.find(c) != std::string_view::npos; }

}  // namespace

void KorvexHideSecretArguments(int argc, char** argv)
{
    if (argv == nullptr) return;
    int i = 1;
    // The options before the subcommand.
    for (; i < argc && IsOption(argv[i]); ++i) {
        const char letter = argv[i][1];
        if (!Takes(kFrontWithArgument, letter)) continue;
        if (argv[i][2] != '\0') {
            if (letter == 'p') Hide(argv, i, 2);
        } else if (i + 1 < argc) {
            if (letter == 'p') Hide(argv, i + 1);
            ++i;
        }
    }
    if (i >= argc || argv[i] == nullptr) return;
    const char* subcommand = argv[i];
    const int first = i + 1;

    bool secretP = false;
    for (const char* name : kSecretP) secretP = secretP || StrEqual(subcommand, name);
    if (secretP) {
        for (int k = first; k < argc; ++k) {
            if (argv[k] == nullptr || std::strncmp(argv[k], "-p", 2) != 0) continue;
            if (argv[k][2] != '\0') {
                Hide(argv, k, 2);
            } else if (k + 1 < argc) {
                Hide(argv, ++k);
            }
        }
        return;
    }
    if (!StrEqual(subcommand, "config")) return;
    // config -o NAME of a password or key: every word that is no option and
    // no option's argument is the value (a negative number included).
    bool secret = false;
    for (int k = first; k < argc; ++k) {
        const char* word = argv[k];
        if (word == nullptr || std::strncmp(word, "-o", 2) != 0) continue;
        const char* name = word[2] != '\0' ? word + 2 : (k + 1 < argc ? argv[k + 1] : nullptr);
        secret = secret || (name != nullptr && KorvexConfigNameIsSecret(name));
    }
    if (!secret) return;
    for (int k = first; k < argc; ++k) {
        const char* word = argv[k];
        if (word == nullptr) continue;
        const bool option = word[0] == '-' && word[1] != '\0' && word[2] == '\0' &&
                            (Takes(kConfigWithArgument, word[1]) || word[1] == 'c' || word[1] == 'p');
        const bool attached = word[0] == '-' && Takes(kConfigWithArgument, word[1]) && word[2] != '\0';
        if (attached) continue;
        if (option) {
            if (Takes(kConfigWithArgument, word[1])) ++k;
            continue;
        }
        Hide(argv, k);
    }
}
