// kivctl legacy log: the older generations' logs of the simulated Kiv.
//   legacy log set trace|kiv|sel|core TEXT|-    the log's text ("-": all of
//                                               standard input)
//   legacy log slice trace|kiv|sel|core N       the most one answer holds
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "legacylogs.hpp"

using namespace kivsim::kiv;

// -1 when the words are not a log subcommand.
int LegacyLogCmd(const std::vector<std::string>& args) {
    if (args.size() != 4 || args[0] != "log" || !LegacyLogName(args[2])) return -1;
    if (args[1] == "set") {
        std::string text = args[3] == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {})
                                          : args[3];
        Txn t;
        LegacySetLog(t, args[2], text);
        return 0;
    }
    if (args[1] == "slice") {
        auto n = ParseNumber(args[3]);
        if (!n || *n == 0) return -1;
        Txn t;
        LegacySetLogSlice(t, args[2], *n);
        return 0;
    }
    return -1;
}
