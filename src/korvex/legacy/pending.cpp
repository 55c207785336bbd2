// PENDING: the handlers of the command-table rows whose subcommands are not
// in this build yet. Each row answers that it is not available; each later
// part removes its rows from this file.
#include "vaviz.h"

namespace {

int NotAvailable(const char* name)
{
    vaviz_msgf(VAVIZ_MSG_ERR, "The subcommand %s is not available in this build.\n", name);
    return 1;
}

}  // namespace

int vaviz_cmd_sslcertupload(int, char**) { return NotAvailable("sslcertupload"); }
int vaviz_cmd_sslcertdownload(int, char**) { return NotAvailable("sslcertdownload"); }
int vaviz_cmd_sslcsrgen(int, char**) { return NotAvailable("sslcsrgen"); }
