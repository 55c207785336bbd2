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

int vaviz_cmd_en_dis_rem(int, char**) { return NotAvailable("allowEnDisRem"); }
int vaviz_cmd_clearasrscreen(int, char**) { return NotAvailable("clearasrscreen"); }
int vaviz_cmd_clrkivlog(int, char**) { return NotAvailable("clrkivlog"); }
int vaviz_cmd_coredump(int, char**) { return NotAvailable("coredump"); }
int vaviz_cmd_fwupdate(int, char**) { return NotAvailable("fwupdate"); }
int vaviz_cmd_getkivlog(int, char**) { return NotAvailable("getkivlog"); }
int vaviz_cmd_getkivtime(int, char**) { return NotAvailable("getkivtime"); }
int vaviz_cmd_getsel(int, char**) { return NotAvailable("getsel"); }
int vaviz_cmd_getsensors(int, char**) { return NotAvailable("getsensors"); }
int vaviz_cmd_gettracelog(int, char**) { return NotAvailable("gettracelog"); }
int vaviz_cmd_localauthenable(int, char**) { return NotAvailable("localauthenable"); }
int vaviz_cmd_vreldump(int, char**) { return NotAvailable("kivdump"); }
int vaviz_cmd_vrelreset(int, char**) { return NotAvailable("kivreset"); }
int vaviz_cmd_vrelresetcfg(int, char**) { return NotAvailable("kivresetcfg"); }
int vaviz_cmd_serveraction(int, char**) { return NotAvailable("serveraction"); }
int vaviz_cmd_setkiv(int, char**) { return NotAvailable("setkiv"); }
int vaviz_cmd_setkivtime(int, char**) { return NotAvailable("setkivtime"); }
int vaviz_cmd_sslcertupload(int, char**) { return NotAvailable("sslcertupload"); }
int vaviz_cmd_sslcertdownload(int, char**) { return NotAvailable("sslcertdownload"); }
int vaviz_cmd_sslcsrgen(int, char**) { return NotAvailable("sslcsrgen"); }
int vaviz_cmd_testalphapage(int, char**) { return NotAvailable("testalphapage"); }
int vaviz_cmd_testemail(int, char**) { return NotAvailable("testemail"); }
int vaviz_cmd_testnumpage(int, char**) { return NotAvailable("testnumpage"); }
int vaviz_cmd_testtrap(int, char**) { return NotAvailable("testtrap"); }
