// mediarelay: makes an image file or a drive of this machine appear to a
// server as a floppy, USB key or CD/DVD, served through the server's Kiv.
#include <signal.h>

#include <cstdio>

#include "cmdline.hpp"
#include "mediaredirect.hpp"
#include "websession.hpp"

int main(int argc, char** argv) {
    // A closed channel is a failed send, not the end of the program.
    signal(SIGPIPE, SIG_IGN);
    RelaySettings s;
    CmdOutcome o = ParseCommandLine(argc, argv, s);
    switch (o.action) {
        case CmdAction::Version: PrintVersion(); return 0;
        case CmdAction::Usage: PrintUsuage(); return 0;
        case CmdAction::Manual: return ShowManual();
        case CmdAction::Error: PrintErr(o.errType, o.errText);
        case CmdAction::Interactive:
            PrintVersion();
            PrintInteractionUsage(s);
            break;
        case CmdAction::Run:
            PrintVersion();
            break;
    }
    RunWebSession(s);
    return RunRedirections(s);
}
