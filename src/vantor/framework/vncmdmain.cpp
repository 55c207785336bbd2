// main of every Vantor tool: the framework runs the command line; the exit
// status is the status's low byte, and never 0 for a failure.
#include "vncmd.h"

int main(int argc, char** argv) {
    if (argc <= 0) return 1;
    return VNCmdExitStatus(ModuleMain(argc, argv));
}
