// kivctl power ...: the simulated Kiv's power model: the cap and its range,
// the cap switch, the history, the headroom, the totals and present
// readings per instance and the power-supply records.
#include <cstdio>
#include <string>
#include <vector>

#include "kivctl.hpp"
#include "kivmodel.hpp"
#include "power.hpp"

using namespace kivsim::kiv;

namespace {

// Edits or lists the stored power records within one Txn. PowerCmd looks the record kind up with
// FindPowerRecord, and the spec it gets decides whether an instance number must follow. Each
// remaining NAME=VALUE word then goes to SetPowerField, while del erases the whole record under
// its PowerKey. Bad prints the rejected word and supplies exit code 2.
int Bad(const std::string& what) {
    std::fprintf(stderr, "kivctl power: bad argument '%s'\n", what.c_str());
    return 2;
}

int Show(Area& a) {
    for (const auto& [k, v] : a.All()) {
        // rfind from position 0 can match only at the start, so both tests are prefix tests;
        // sysinfo.23 also lets through keys such as sysinfo.230.
        if (k.rfind("power.", 0) == 0 || k.rfind("sysinfo.23", 0) == 0)
            std::printf("%s = %s\n", k.c_str(), Hex(v).c_str());
    }
    return 0;
}

// power KIND [N] NAME=VALUE... | power del KIND N | power show
int PowerCmd(const std::vector<std::string>& args) {
    Txn t;
    Area& a = t.ipmi();
    if (args.empty()) return Bad("");
    if (args[0] == "show" && args.size() == 1) return Show(a);
    const bool del = args[0] == "del";
    size_t at = del ? 1 : 0;
    if (at >= args.size()) return Bad(args[0]);
    const PowerRecordSpec* spec = FindPowerRecord(args[at]);
    if (!spec) return Bad(args[at]);
    ++at;
    unsigned instance = 0;
    if (spec->perInstance) {
        auto n = at < args.size() ? ParseNumber(args[at], 8) : std::nullopt;
        // When the number is absent there is no word to quote, so the kind is reported instead:
        // `power psu` alone complains about psu.
        if (!n || *n < spec->firstInstance) return Bad(at < args.size() ? args[at] : spec->kind);
        instance = *n;
        ++at;
    }
    if (del) {
        if (at != args.size()) return Bad(args[at]);
        a.Erase(PowerKey(*spec, instance));
        return 0;
    }
    if (at == args.size()) return Bad(spec->kind);
    for (; at < args.size(); ++at) {
        // The first '=' splits the word, so a value may itself contain '='; the first field
        // refused ends the command.
        const size_t eq = args[at].find('=');
        if (eq == std::string::npos ||
            !SetPowerField(a, *spec, instance, std::string_view(args[at]).substr(0, eq),
                           std::string_view(args[at]).substr(eq + 1)))
            return Bad(args[at]);
    }
    return 0;
}

const KivctlCommand kPower{"power",
                           "power cap [cap= max= min=] | enable on= | avg [minute= hour= day= week=] | max|min "
                           "[hour= day= week= hourtime= daytime= weektime=] | headroom [inst= peak=] | totals N "
                           "[start= cuml= peakamptime= peakamp= peaktime= peak=] | reading N [watts= amps=] | psu N "
                           "[in= amps= fw= type= out= status=] | del KIND [N] | show",
                           PowerCmd};
KivctlRegistrar regPower(&kPower);

}  // namespace
