// The legacy command table (one row per subcommand: handler, help text, the
// card types that support it, the option entries shown by the help) and the
// help subcommand, which merges in the firmware's own command listings.
#include <cstring>
#include <string>

#include "strlib.h"
#include "vaviz.h"

namespace {

// Short names for the card masks, to keep each table row on one line. A row carries one mask for
// the whole subcommand and one for each option, and the two are tested separately: getsysinfo
// applies to every card, while its -c option is shown for MC alone.
constexpr uint32_t A = CARD_ALL, NT4 = CARD_NOT_TAMB4, MC = CARD_ZOV_MC, T3 = CARD_TAMB3, T4 = CARD_TAMB4;
// A hidden row is left out of both the help list and the help for a single name, yet
// cmdTableKnownCommand still finds it. That keeps t3debug from turning up as an extension when the
// firmware lists it.
constexpr uint32_t L = VAVIZ_LISTED, H = VAVIZ_HIDDEN;
constexpr const char* kVersion = "7.1.0";
// Width of the name field in listings, not counting the leading blank. The 21 blanks in
// DisplayTambCommandLimitations are derived from it, so change both together.
constexpr size_t kNameColumn = 16;
// Last column a usage line may reach, counting the blank that follows a bracketed option.
constexpr size_t kUsageWrap = 69;

}  // namespace

// clang-format off
const VAVIZ_CMD_ENTRY vaviz_cmdtable[VAVIZ_TABLE_ROWS] = {
    {"help", vaviz_cmd_help, "display usage statement for a specified subcommand", A, L,
     {{"", "<subcmd>", "subcommand to display help for", A, L}}},
    {"allowEnDisRem", vaviz_cmd_en_dis_rem, "enable/disable the remote console", NT4, L,
     {{"", "< TRUE | FALSE >", "", A, L}}},
    {"clearasrscreen", vaviz_cmd_clearasrscreen, "clear the last ASR screen (last blue screen)", A, L, {}},
    {"clrkivlog", vaviz_cmd_clrkivlog, "clear the KIV log", A, L, {}},
    {"clrsel", vaviz_sendcommand, "clear the System Event Log (SEL)", A, L, {}},
    {"config", vaviz_cmd_config, "modifies the current KIV configuration", A, L,
     {{"-f", "<filename>", "config file to use for setting KIV configuration", A, L},
      {"-g", "<group>", "group containing object to be set (used with -o option)", A, L},
      {"-o", "<object>", "name of object to set (used with -g option)", A, L},
      {"-i", "<index>", "specifies the object index (used for indexed groups only)", A, L},
      {"-p", "", "delete passwords in configuration file after config completion", A, L},
      {"-c", "", "validate syntax of configuration file", A, L}}},
    {"coredump", vaviz_cmd_coredump, "display the last KIV coredump", A, L, {}},
    {"coredumpdelete", vaviz_sendcommand, "delete the KIV coredump from memory", A, L, {}},
    {"t3debug", vaviz_sendcommand, "execute a debug subcommand", A, H,
     {{"", "<subcommand> [<subcommand args>]", "", A, H}}},
    {"fwupdate", vaviz_cmd_fwupdate, "execute or get status on KIV firmware update", A, L,
     {{"-p -u -d", "<path>", "use FTP to upload firmware image to KIV from local directory", A, L},
      {"-g -u -a", "<TFTP server IP address>", "get firmware from TFTP server, and update firmware", A, L},
      {"-d", "<TFTP server root path>", "directory where firmware update files are located (not valid with -D)", A, L},
      {"-w", "<seconds>", "delay in seconds to wait before starting update (only valid with -u)", A, L},
      {"-D", "", "reset KIV after update and reset configuration to defaults", A, L},
      {"-c", "", "verify an image in the KIVdisk area (used alone)", A, L},
      {"-s", "", "get status of firmware update operation (used alone)", A, L},
      {"-f", "<filename>", "specifies firmware image file to use for update", A, L}}},
    {"getassettag", vaviz_sendcommand, "display asset tags", NT4, L,
     {{"-m", "<module>", "displays the asset tag for a specific module", A, L}}},
    {"getconfig", vaviz_cmd_getconfig, "display the current KIV configuration", A, L,
     {{"-f", "<filename>", "save KIV configuration info to file", A, L},
      {"-g", "<group>", "get a single group object based on group name", A, L},
      {"-i", "<index>", "specifies the index (used for indexed groups only)", A, L},
      {"-u", "<username>", "get objects associated with specific user", A, L},
      {"-h", "", "display available KIV configuration groups", A, L}}},
    {"getled", vaviz_sendcommand, "display the LED settings on a module", MC, L,
     {{"-m", "<module>", "displays LED settings for a specific module", MC, L},
      {"-l", "<ledstate>", "", MC, L}}},
    {"getmnfgcfg", vaviz_sendcommand, "display manufacturing configuration mode", MC, L, {}},
    {"getmodinfo", vaviz_sendcommand, "get module configuration and status information", MC, L,
     {{"-m", "<module>", "display configuration details for a specific module", MC, L},
      {"-A", "", "do not display headers/labels", MC, L},
      {"-G", "<generation>", "", MC, L}}},
    {"getniccfg", vaviz_sendcommand, "display the current IP configuration", A, L, {}},
    {"getkivlog", vaviz_cmd_getkivlog, "display the total number of entries in the KIV Log", A, L,
     {{"-A", "", "do not display headers/labels", A, L},
      {"-c", "<count>", "number of records to display", A, L},
      {"-s", "<start>", "starting record to display from", A, L},
      {"-i", "", "display number of records in KIV log", A, L},
      {"-v", "", "verbose display of KIV log", A, L},
      {"-V", "", "extra verbose display of KIV log", A, L},
      {"-m", "", "display KIV log 24 lines at a time", A, L}}},
    {"getkivtime", vaviz_cmd_getkivtime, "display the time from the Kiv (KIV)", A, L,
     {{"-u", "", "displays KIV time in UTC format", A, L},
      {"-d", "", "displays KIV time in YYYYMMDDHHMMSS format", A, L}}},
    {"getsel", vaviz_cmd_getsel, "display total number of entries in the system event log", A, L,
     {{"-E", "", "display raw 16-byte data after output", A, L},
      {"-R", "", "display raw data", A, L},
      {"-A", "", "do not display headers/labels", A, L},
      {"-i", "", "displays the number of entries in the system event log", A, L},
      {"-c", "<count>", "number of records to display", A, L},
      {"-s", "<count>", "starting character to display from", A, L},
      {"-v", "", "verbose display of SEL contents", A, L},
      {"-V", "", "extra verbose display of SEL contents", A, L},
      {"-m", "", "display SEL records 24 lines at a time", A, L}}},
    {"getsensors", vaviz_cmd_getsensors, "display KIV sensor readings and information", T3, L,
     {{"-A", "", "generate output in API mode", T3, L},
      {"-E", "", "expanded output (used with -A only)", T3, L},
      {"-s", "<sensor # 1-7>", "specify single sensor to display", T3, L},
      {"-h", "", "display header info before sensor info", T3, L}}},
    {"getsensorinfo", vaviz_sendcommand, "get sensor status for the specified sensors", MC, L,
     {{"-s", "<sensor #>", "display details associated with a specific sensor", MC, L},
      {"-G", "<generation>", "specifies the generation", MC, L}}},
    {"getssninfo", vaviz_sendcommand, "display information about active sessions", A, L,
     {{"-A", "", "do not display data headers", A, L},
      {"-u", "<username>", "only display info associated with single user", A, L}}},
    {"getsvctag", vaviz_sendcommand, "display service tags", A, L,
     {{"-m", "<module>", "display service tag details for a specific module", A, L}}},
    {"getsysinfo", vaviz_sendcommand, "display general KIV and system information", A, L,
     {{"-d", "", "display KIV details only", A, L},
      {"-r", "", "display KIV details only", A, L},
      {"-w", "", "display watchdog information only", A, L},
      {"-s", "", "display host server details only", A, L},
      {"-A", "", "do not display headers or labels", A, L},
      {"-c", "", "display chassis details", MC, L}}},
    {"gettracelog", vaviz_cmd_gettracelog, "display KIV trace log entries", A, L,
     {{"-m", "", "display 24 lines at a time", A, L},
      {"-i", "", "display number of records in the trace log", A, L}}},
    {"localauthenable", vaviz_cmd_localauthenable, "enable/disable local OS authentication", NT4, L,
     {{"", "< TRUE | FALSE >", "", A, L}}},
    {"kivdump", vaviz_cmd_vreldump, "dump KIV status and state information for debug", A, L, {}},
    {"setmnfgcfg", vaviz_sendcommand, "set manufacturing configuration mode", MC, L,
     {{"", "<n>", "mode to set to", A, L}}},
    {"kivreset", vaviz_cmd_vrelreset, "reset the KIV", A, L,
     {{"", "[ hard | soft | graceful ] <delay in seconds>", "", A, L}}},
    {"kivresetcfg", vaviz_cmd_vrelresetcfg, "reset the KIV to the default configuration", A, L, {}},
    {"serveraction", vaviz_cmd_serveraction, "execute graceful/hard server reset, or power-on/off/cycle", A, L,
     {{"-s", "<sysNum>", "specifies a certain system number to which action applies", MC, L},
      {"-d", "<delay>", "delay is number of seconds to wait before action is performed", A, L},
      {"-w", "<cycleWait>", "specifies number of seconds between cycle", MC, L},
      {"", "<action>", "powerdown, powerup, powercycle, hardreset, graceshutdown, gracereboot", A, L}}},
    {"setassettag", vaviz_sendcommand, "set the specified asset tag", MC, L,
     {{"-m", "<module>", "set asset tag of a specific module", MC, L},
      {"", "<assetTag>", "specifies the asset tag", MC, L}}},
    {"setled", vaviz_sendcommand, "set the state of the LEDs on a module", MC, L,
     {{"-m", "<module>", "sets LED state of a specific module", MC, L},
      {"-l", "<ledState>", "specifies the asset tag", MC, L},
      {"", "<value>", "", MC, L}}},
    {"setniccfg", vaviz_sendcommand, "set NIC configuration info", A, L,
     {{"-d", "", "enable DHCP on the KIV network interface controller", A, L},
      {"-s", " <ipAddress> <netmask> <gateway>", "specifies static IP NIC configuration settings", A, L},
      {"-o", "", "Disable the KIV network interface controller", A, L}}},
    {"setkiv", vaviz_cmd_setkiv, "set hostname, OS name/type from host-to-KIV", A, L,
     {{"-t", "", "sets the time on the KIV according to current time on host", NT4, L},
      {"-h", "", "set the hostname on the KIV based on host", A, L},
      {"-o", "", "sets the OS name on the KIV based on host", A, L},
      {"-T", "", "sets the OS type on the KIV based on host", A, L},
      {"-d", "", "display host parameters only (does not update KIV parameters)", A, L}}},
    {"setkivtime", vaviz_cmd_setkivtime, "set the time on the Kiv", NT4, L,
     {{"-u", "<utctime>", "specifies the time in UTC format", NT4, L},
      {"-o", "<offset>", "", NT4, L},
      {"-d", "<yyyymmddhhmmss.mmmmmmoff>", "", NT4, L},
      {"-s", "<offset>", "", NT4, L}}},
    {"setsvctag", vaviz_sendcommand, "set a service tag", MC, H,
     {{"-m", "<module> <svcCode> <svctag>", "module and service tag parameters to set", MC, H}}},
    {"sslcertupload", vaviz_cmd_sslcertupload, "upload a server or Active Directory trusted CA certificate", A, L,
     {{"-t", "<type>", "specifies the type of certificate to upload (0x1=server, 0x2=AD)", A, L},
      {"-f", "<filename>", "specifies the certificate file to upload", A, L}}},
    {"sslcertdownload", vaviz_cmd_sslcertdownload, "download a server or Active Directory CA certificate", A, L,
     {{"-t", "<type>", "specifies the type of certificate to download (0x1=server, 0x2=AD)", A, L},
      {"-f", "<filename>", "specifies the name of the downloaded file on the local filesystem", A, L}}},
    {"sslcertview", vaviz_sendcommand, "view a server or Active Directory CA certificate", A, L,
     {{"-t", "<type>", "specifies type of certificate to view (0x1=server, 0x2=AD)", A, L},
      {"-A", "", "do not print headers or labels in output", A, L}}},
    {"sslcsrgen", vaviz_cmd_sslcsrgen, "generate and download CSR from the KIV or check CSR status", A, L,
     {{"-g", "", "generate a CSR", A, L},
      {"-u", "", "download CSR to local filesystem (used with -f)", A, L},
      {"-f", "<filename>", "specifies output filename for generated CSR", A, L},
      {"-s", "", "displays status of sslcsrgen operation", A, L}}},
    {"testalphapage", vaviz_cmd_testalphapage, "test the KIV alpha numeric paging feature", NT4, L,
     {{"-i", "<index>", "specifies the index of the user", NT4, L},
      {"-u", "<username>", "specifies the user to receive page", NT4, L}}},
    {"testemail", vaviz_cmd_testemail, "test the KIV e-mail feature", A, L,
     {{"-i", "<index>", "specifies the index of the user", A, L},
      {"-u", "<username>", "specifies the user to receive email", A, L}}},
    {"testnumpage", vaviz_cmd_testnumpage, "test the KIV numeric paging feature", NT4, L,
     {{"-i", "<index>", "specifies the index of the user", NT4, L},
      {"-u", "<username>", "specifies the user to receive email", NT4, L}}},
    {"testtrap", vaviz_cmd_testtrap, "test the KIV SNMP trap feature", A, L,
     {{"-i", "<index>", "specifies the index of the trap to test", A, L}}},
    {"version", vaviz_cmd_version, "display the version info of KORVEX", A, L, {}},
    {"vmdisconnect", vaviz_sendcommand, "force virtual media disconnect", T4, L, {}},
    {nullptr, nullptr, nullptr, 0, 0, {}},
};
// clang-format on

namespace {

// Either side may be null, which compares as unequal. Only the help subcommand compares names this
// way; the other table lookups here are case-sensitive.
bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

void Out(const std::string& text) { vaviz_msg(VAVIZ_MSG_OUT, text.c_str()); }

// One blank, the name, then blanks up to kNameColumn. "help" gets 12 blanks and "sslcertdownload",
// with 15 characters, gets one, so both results are 17 characters long. A name of 16 or more is
// kept whole without padding, and the " -- " the callers add still separates it from its
// description.
std::string Padded(const char* name)
{
    std::string line = std::string(" ") + name;
    size_t n = std::strlen(name);
    if (n < kNameColumn) line.append(kNameColumn - n, ' ');
    return line;
}

// A card_type of 0 matches every mask, so help leaves nothing out as long as no card type is set.
bool Applies(uint32_t mask) { return card_type == 0 || (mask & card_type) != 0; }

// The card names of a limitation line, in the order the line names them.
struct CardName {
    uint32_t bit;
    const char* name;
};
// The order here is the order of names in the output. A mask bit without an entry in this table is
// neither counted nor printed, which is how a mask can end up with no names at all.
constexpr CardName kCardNames[] = {{CARD_TAMB3, "TAMB 3"}, {CARD_TAMB4, "TAMB 4"}, {CARD_ZOV_O, "ZOV/O"},
                                   {CARD_ZOV, "ZOV"},      {CARD_ZOV_MC, "ZOV/MC"}};

// Joins the names with ", " and gives an empty string when no bit matches. A mask with the bits of
// both TAMB cards becomes "TAMB 3, TAMB 4".
std::string Names(uint32_t mask)
{
    std::string list;
    for (const CardName& c : kCardNames)
        if (mask & c.bit) list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

// Walks the same table as Names, so a count of 0 means that Names would return an empty list.
// DisplayTambCommandLimitations relies on this to avoid printing empty parentheses.
int CountNames(uint32_t mask)
{
    int n = 0;
    for (const CardName& c : kCardNames) n += (mask & c.bit) ? 1 : 0;
    return n;
}

// Gives vaviz_msg the plain one-argument signature that the print callback of
// cmdtableFirmwareUsageText requires.
void PrintAnswerText(const char* text) { vaviz_msg(VAVIZ_MSG_OUT, text); }

}  // namespace

// Both arguments are ignored, which lets help call this with 0 and nullptr to print the same
// banner.
int vaviz_cmd_version(int /*argc*/, char** /*argv*/)
{
    vaviz_msgf(VAVIZ_MSG_OUT, "\nKORVEX version %s \n", kVersion);
    Out("Command set for the TAMB and ZOV generations of the Kiv.\n");
    Out("Copyright (c) the korvex suite developers. All rights reserved.\n");
    Out("\n");
    return 0;
}

// Prints the card restriction of a table row and returns 1, or returns 0 when there is no
// restriction to print or the mask has no usable names. The row is not range checked, so the
// caller must pass the index of a real entry.
int DisplayTambCommandLimitations(int row, int indented)
{
    uint32_t mask = vaviz_cmdtable[row].cardMask;
    if (mask == CARD_ALL) return 0;
    int count = CountNames(mask);
    if (count == 0) {
        vaviz_msg(VAVIZ_MSG_OUT, "ERROR: Unknown card limitation in command table\n");
        return 0;
    }
    // 21 is the leading blank, the 16-column name field and the four characters of " -- ", so the
    // restriction starts right under the description in the help list.
    const std::string indent(21, ' ');
    std::string line;
    // The shorter wording wins: one or two names are listed as the cards that work, three or more
    // are turned round to list those that don't. A mask with every named card except TAMB 4 counts
    // 4 and prints "(not valid on TAMB 4)".
    if (count < 3) {
        line = (indented ? indent : "") + "(" + Names(mask) + " only)\n";
    } else {
        uint32_t inverted = ~mask & 0xffff;
        // Reached when the mask covers every card in kCardNames and still differs from CARD_ALL.
        // No name would be left for the "not valid on" form, so the error is printed instead.
        if (CountNames(inverted) == 0) {
            vaviz_msg(VAVIZ_MSG_OUT, "ERROR: Unknown card limitation in command table\n");
            return 0;
        }
        line = indent + "(not valid on " + Names(inverted) + ")\n";
    }
    Out(line);
    return 1;
}

// Prints the synopsis and then one line per described option, walking the options twice with the
// same card filter. The row must be a valid table index. An entry with an empty option string
// stands for a bare argument, while a null option pointer ends the list.
void DisplayCommandUsageByIndex(int row)
{
    const VAVIZ_CMD_ENTRY& e = vaviz_cmdtable[row];
    Out("\nUsage:\n\n");
    std::string line = std::string("korvex ") + e.name + " ";
    // Continuation lines are indented by the length of "korvex <name> ", which puts them under the
    // first option. For fwupdate that is 16.
    const size_t indent = line.size();
    size_t column = indent;
    bool printed = false;
    // Both tests are needed: a row that fills all its option slots has no null entry to stop at,
    // and shorter rows must not be read past their last option.
    for (int i = 0; i < VAVIZ_MAX_OPTIONS && e.options[i].option; ++i) {
        const VAVIZ_CMD_OPTION& o = e.options[i];
        if (!Applies(o.cardMask)) continue;
        std::string piece;
        // Option and argument are joined without a blank, as in "[-f<filename>] ". A bare argument
        // gets neither brackets nor a trailing blank.
        if (o.option[0]) piece.append("[").append(o.option).append(o.argument).append("] ");
        else piece = o.argument;
        column += piece.size();
        // The column is advanced before the test, so a piece that would cross the limit moves to
        // the next line whole. For fwupdate the first two pieces, 17 and 35 characters, bring the
        // column from 16 to 68 and stay. The third has 28 and would reach 96, so it wraps and the
        // column restarts at 16 + 28 = 44. A piece too long for any line is still printed uncut.
        if (column > kUsageWrap) {
            // The piece starts the next line, under the first option.
            line.append(1, '\n').append(indent, ' ');
            column = indent + piece.size();
        }
        line += piece;
        // Each piece goes out at once and the buffer is emptied, so the "korvex <name> " prefix is
        // printed together with the first piece only.
        Out(line);
        line.clear();
        printed = true;
    }
    // With no applicable option, line still holds the untouched prefix, and it is printed here so
    // that the usage shows at least the bare command.
    if (!printed) {
        vaviz_msg(VAVIZ_MSG_ERR, (line + "\n").c_str());
    } else {
        vaviz_msg(VAVIZ_MSG_ERR, "\n\n");
    }
    for (int i = 0; i < VAVIZ_MAX_OPTIONS && e.options[i].option; ++i) {
        const VAVIZ_CMD_OPTION& o = e.options[i];
        if (!Applies(o.cardMask) || !o.description[0]) continue;
        // A bare argument is labelled with its own text, as in " <action> : powerdown, ...".
        // Entries with an empty description were skipped above, so they appear in the synopsis
        // alone.
        const char* label = o.option[0] ? o.option : o.argument;
        if (!label[0]) continue;
        vaviz_msgf(VAVIZ_MSG_OUT, " %s : %s\n", label, o.description);
    }
}

// Looks the name up exactly, hidden rows included. A null or unknown name prints nothing, and the
// caller is not told.
void DisplayCommandUsage(const char* name)
{
    for (int i = 0; vaviz_cmdtable[i].name; ++i)
        if (name && std::strcmp(vaviz_cmdtable[i].name, name) == 0) {
            DisplayCommandUsageByIndex(i);
            return;
        }
}

// Returns 1 for a null or empty name as well, because displayCommandExtensions skips whatever is
// known and blank listing lines reach it with an empty command. The card mask plays no part: a
// subcommand in the table counts as known even when it does not apply to the current card.
int cmdTableKnownCommand(const char* name)
{
    if (!name || !name[0]) return 1;
    for (int i = 0; vaviz_cmdtable[i].name; ++i)
        if (std::strcmp(vaviz_cmdtable[i].name, name) == 0) return 1;
    return 0;
}

// Splits one listing line into its first word and the rest, and returns the start of the next
// line, or null if an argument is null. The caller must provide at least 64 bytes for command and
// 128 for description. The description comes back ending in a newline, ready to print.
const char* cmdtableParseCommandAndDesc(const char* line, char* command, char* description)
{
    if (!line || !command || !description) return nullptr;
    constexpr size_t kCommandMax = 63, kDescriptionMax = 127;
    const char* p = line;
    // An empty line is handled apart: it gives an empty command, and stepping over the newline
    // keeps the caller's loop moving.
    if (*p == '\n') {
        command[0] = '\0';
        StrCopyBounded(description, kDescriptionMax + 1, "\n");
        return p + 1;
    }
    size_t n = 0;
    // Characters beyond the limit are dropped but still consumed, so an overlong word is cut and
    // its tail does not spill into the description.
    for (; *p && *p != ' ' && *p != '\n'; ++p)
        if (n < kCommandMax) command[n++] = *p;
    command[n] = '\0';
    while (*p == ' ') ++p;
    n = 0;
    // At most 126 characters are stored, leaving the last two of the 128 bytes for the newline and
    // the terminator added below.
    for (; *p && *p != '\n'; ++p)
        if (n < kDescriptionMax - 1) description[n++] = *p;
    // A listing with CR LF line ends keeps no CR in the text.
    if (n && description[n - 1] == '\r') --n;
    description[n++] = '\n';
    description[n] = '\0';
    // At the end of the text this points at the terminator instead of stepping past it, and the
    // caller's loop stops there.
    return *p == '\n' ? p + 1 : p;
}

// Asks the controller for its own command listing and prints the entries that the table lacks.
// Returns the transport error, or else the firmware's nonzero status, without printing anything in
// either case.
int displayCommandExtensions()
{
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    int rc = vavizSendLine(VavizLine("t3debug gethelp -v"), answer.data(), &status);
    if (rc != 0) return rc;
    if (status != 0) return status;
    char command[64], description[128];
    // The parser moves p to the following line on each pass, so the loop takes one listing line at
    // a time until it meets the terminator.
    for (const char* p = answer.c_str(); p && *p;) {
        std::memset(command, 0, sizeof command);
        std::memset(description, 0, sizeof description);
        p = cmdtableParseCommandAndDesc(p, command, description);
        if (cmdTableKnownCommand(command)) continue;
        // No newline is added, since the parser has already put one at the end of the description.
        Out(Padded(command) + " -- " + description);
    }
    return 0;
}

// Picks one command out of a firmware listing and hands its text to print. For "foo" in a listing
// of "foo  does x" followed by "usage: foo -a", it prints "foo -- does x" and then "foo -a" under
// a Usage heading. Returns false, with nothing printed, when an argument is missing or no line
// starts with the name.
bool cmdtableFirmwareUsageText(const char* listing, const char* name, void (*print)(const char* text))
{
    if (!listing || !name || !name[0] || !print) return false;
    // The command's own line starts with its name.
    const char* first = std::strstr(listing, name);
    while (first && first != listing && first[-1] != '\n') first = std::strstr(first + 1, name);
    // The search above accepts a match only at the very start of the listing or right after a
    // newline, so a mention inside another command's description is passed over.
    if (!first) return false;
    const char* p = first;
    std::string command;
    while (*p && *p != ' ' && *p != '\n' && *p != '\r') command += *p++;
    while (*p == ' ') ++p;
    std::string description;
    while (*p && *p != '\n' && *p != '\r') description += *p++;
    print((command + " -- " + description + "\n").c_str());
    while (*p && *p != '\n') ++p;
    // The next mention after the command's own line is taken as its usage. Text is copied from the
    // name to the end of that line, dropping whatever stands before the name. Without another
    // mention the description alone is printed and the result is still true.
    const char* usage = std::strstr(p, name);
    if (usage) {
        const char* end = std::strchr(usage, '\n');
        // A last line without a newline runs to the end of the listing.
        std::string text(usage, end ? static_cast<size_t>(end - usage) : std::strlen(usage));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        print(("\nUsage:\n\n " + text + "\n").c_str());
    }
    return true;
}

// Only a transport failure is returned. If the firmware refuses the request, or its listing has no
// line for the name, nothing is printed and the result is 0.
int cmdtableDisplayFirmwareCommandUsage(const char* name)
{
    std::string answer(VAVIZ_ANSWER_SIZE, '\0');
    int status = 0;
    int rc = vavizSendLine(VavizLine("t3debug gethelp -v -y"), answer.data(), &status);
    if (rc != 0) return rc;
    if (status != 0) return 0;
    cmdtableFirmwareUsageText(answer.c_str(), name, PrintAnswerText);
    return 0;
}

// With a name, shows the help of that subcommand from the table, or failing that from the
// firmware. Without one, lists the subcommands and the common options. Arguments after the first
// are ignored.
int vaviz_cmd_help(int argc, char** argv)
{
    vaviz_cmd_version(0, nullptr);
    if (argc >= 2) {
        const char* asked = argv[1];
        for (int i = 0; vaviz_cmdtable[i].name; ++i) {
            const VAVIZ_CMD_ENTRY& e = vaviz_cmdtable[i];
            // Hidden rows are passed over as if absent, so asking for one ends up at the firmware
            // check below.
            if (e.visibility != VAVIZ_LISTED || !EqualNoCase(e.name, asked)) continue;
            if (EqualNoCase(asked, "help") || Applies(e.cardMask)) {
                vaviz_msgf(VAVIZ_MSG_OUT, "%s -- %s\n", e.name, e.description);
                DisplayTambCommandLimitations(i, 0);
                DisplayCommandUsageByIndex(i);
                return 0;
            }
            // There is no return after this message. The search goes on to the firmware check,
            // which can still supply a usage text and a result of 0; otherwise the invalid
            // subcommand error follows and the result is 255.
            vaviz_msgf(VAVIZ_MSG_OUT,
                       "\nSpecified subcommand \"%s\" is not supported on the \ntarget TAMB configuration\n", e.name);
            DisplayTambCommandLimitations(i, 0);
            Out("\n");
        }
        if (vavizCheckFirmwarePublicCommand(asked)) {
            cmdtableDisplayFirmwareCommandUsage(asked);
            return 0;
        }
        vaviz_msgf(VAVIZ_MSG_ERR, "%s ERROR: invalid subcommand \"%s\"\n", g_hdr, asked);
        return 255;
    }
    // Cuts the shared g_hdr in place at its first blank, so later messages that print it show just
    // the part before the blank.
    if (char* blank = std::strchr(g_hdr, ' ')) *blank = '\0';
    Out("\n");
    // The list is narrowed to the current card only for a plain "help" with a known card type. Any
    // other call that gets here lists every visible row, with the restriction lines telling which
    // cards each one is for.
    bool filtered = argc == 1 && argv && EqualNoCase(argv[0], "help") && card_type != 0;
    for (int i = 0; vaviz_cmdtable[i].name; ++i) {
        const VAVIZ_CMD_ENTRY& e = vaviz_cmdtable[i];
        if (e.visibility != VAVIZ_LISTED) continue;
        // The mask is tested directly, because filtered already guarantees that card_type is not
        // 0.
        if (filtered && (e.cardMask & card_type) == 0) continue;
        Out(Padded(e.name) + " -- " + e.description + "\n");
        DisplayTambCommandLimitations(i, 1);
    }
    // The result is dropped on purpose of the list: if the controller can't be asked, the
    // extensions are missing but the rest of the help is printed and the command still returns 0.
    if (filtered) displayCommandExtensions();
    Out("\nCommand options common to all commands:\n\n");
    Out(" -l <level>     specifies log level for debug\n");
    Out(" -v <level>     specifies verbose level for screen output\n");
    Out(" -L <filename>  specifies a debug logfile for output\n");
    Out("\nUsage of korvex commands for remote administration :\n\n");
    Out(" korvex -r<KIV IP address> -u<username> -p<password> <KIV command and options>\n");
    Out(" korvex -r<KIV IP address> -i <KIV command and options>\n");
    Out("\n With the \"-i\" option, the username and password are entered interactively.\n\n");
    return 0;
}
