// The generic firmware command handler: the command line goes to the
// firmware as one text command, each word of it as one word.
#include <cstring>
#include <string>

#include "strlib.h"
#include "vaviz.h"

std::string vavizQuoteWord(std::string_view word, bool doubleBackslashes)
{
    if (!word.empty() && word.find_first_of(" \t") == std::string_view::npos) return std::string(word);
    // Inside quotes the Kiv's parser reads a backslash as an escape: each is
    // doubled, so that none can end the quote early.
    std::string out = "\"";
    for (char c : word) {
        out += c;
        if (c == '\\' && doubleBackslashes) out += '\\';
    }
    out += '"';
    return out;
}

int vavizSyntaxError()
{
    vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: The syntax of the command specified is not correct.\n", g_hdr);
    return 2;
}

int vaviz_cmdcat(int argc, char** argv, char* out)
{
    if (!out) return 1;
    out[0] = '\0';
    // Every word reaches the Kiv as one word, or nothing is sent.
    for (int i = 0; i < argc; ++i)
        if (StrWordUnquotable(argv && argv[i] ? argv[i] : "")) return 2;
    size_t len = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string word = vavizQuoteWord(argv && argv[i] ? argv[i] : "");
        size_t n = word.size();
        // A line that does not fit is refused whole, never sent cut.
        if (len + n + 1 > VAVIZ_CMDLINE_MAX) {
            out[0] = '\0';
            return 1;
        }
        std::memcpy(out + len, word.data(), n);
        out[len + n] = ' ';
        len += n + 1;
        out[len] = '\0';
    }
    return 0;
}

int vaviz_sendcommand(int argc, char** argv)
{
    char command[VAVIZ_CMDLINE_MAX + 1];
    if (int rc = vaviz_cmdcat(argc, argv, command); rc != 0) {
        if (rc == 2) return vavizSyntaxError();
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Command line too long\n", g_hdr);
        return 1;
    }
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    int rc = send_rec_cmd(command, answer.data(), &status);
    if (rc != 0) return vaviz_tp_err_msg(rc);
    return vaviz_cmd_exit_msg(status, answer.c_str());
}
