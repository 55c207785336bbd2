// The firmware command lines of the older Kivs, their one builder and the
// one place they are sent; and the generic firmware command handler: the
// command line goes to the firmware as one text command, each word of it
// as one word.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "strlib.h"
#include "tracelog.h"
#include "vaviz.h"
#include "vavizcfg.h"

VavizLine& VavizLine::Text(StrLiteral text)
{
    text_ += text.text();
    return *this;
}

VavizLine& VavizLine::Word(std::string_view word, bool doubleBackslashes)
{
    // Inside quotes the Kiv's parser reads a backslash as an escape: each is
    // doubled, so that none can end the quote early.
    if (!StrAppendWord(text_, word, doubleBackslashes)) refused_ = true;
    return *this;
}

VavizLine& VavizLine::Words(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        Word(argv && argv[i] ? argv[i] : "");
        text_ += ' ';
    }
    return *this;
}

VavizLine& VavizLine::Number(long long value)
{
    text_ += std::to_string(value);
    return *this;
}

VavizLine& VavizLine::Hex(unsigned long value)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%lx", value);
    text_ += digits;
    return *this;
}

VavizLine& VavizLine::Name(std::string_view name)
{
    bool plain = !name.empty();
    for (unsigned char c : name) plain = plain && (std::isalnum(c) != 0 || c == '_');
    if (!plain) refused_ = true;
    else text_ += name;
    return *this;
}

VavizLine& VavizLine::Value(std::string_view value)
{
    std::string escaped;
    if (!configEscapeValue(std::string(value).c_str(), &escaped) || value.find('\0') != std::string_view::npos) {
        refused_ = true;
        return *this;
    }
    text_ += '"';
    text_ += escaped;
    text_ += '"';
    return *this;
}

int VavizLine::Check() const
{
    if (refused_) return vavizSyntaxError();
    if (TooLong()) {
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: Command line too long\n", g_hdr);
        return 1;
    }
    return 0;
}

int vavizSendLine(const VavizLine& line, char* answer, int* status)
{
    if (line.Refused() || line.TooLong()) {
        TRACE_ASSERT_FAILED();
        return LIBKIV_BAD_PARAMETER;
    }
    return send_rec_cmd(line.text().c_str(), answer, status);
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
    VavizLine line;
    line.Words(argc, argv);
    // Every word reaches the Kiv as one word, or nothing is sent; a line
    // that does not fit is refused whole, never sent cut.
    if (line.Refused()) return 2;
    if (line.TooLong()) return 1;
    std::memcpy(out, line.text().c_str(), line.text().size() + 1);
    return 0;
}

int vaviz_sendcommand(int argc, char** argv)
{
    VavizLine line;
    line.Words(argc, argv);
    if (int rc = line.Check(); rc != 0) return rc;
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    int rc = vavizSendLine(line, answer.data(), &status);
    if (rc != 0) return vaviz_tp_err_msg(rc);
    return vaviz_cmd_exit_msg(status, answer.c_str());
}
