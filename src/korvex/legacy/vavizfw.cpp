// The generic firmware command handler: the command line goes to the
// firmware unchanged, as one text command.
#include <cstring>
#include <string>

#include "strlib.h"
#include "vaviz.h"

int vaviz_cmdcat(int argc, char** argv, char* out)
{
    if (!out) return 1;
    out[0] = '\0';
    size_t len = 0;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv && argv[i] ? argv[i] : "";
        size_t n = std::strlen(word);
        // A line that does not fit is refused whole, never sent cut.
        if (len + n + 1 > VAVIZ_CMDLINE_MAX) {
            out[0] = '\0';
            return 1;
        }
        std::memcpy(out + len, word, n);
        out[len + n] = ' ';
        len += n + 1;
        out[len] = '\0';
    }
    return 0;
}

int vaviz_sendcommand(int argc, char** argv)
{
    char command[VAVIZ_CMDLINE_MAX + 1];
    if (vaviz_cmdcat(argc, argv, command) != 0) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Command line too long\n", g_hdr);
        return 1;
    }
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    int rc = send_rec_cmd(command, answer.data(), &status);
    if (rc != 0) return vaviz_tp_err_msg(rc);
    return vaviz_cmd_exit_msg(status, answer.c_str());
}
