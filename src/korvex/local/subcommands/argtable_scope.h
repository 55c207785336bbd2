// An argtable2 option table owned for one command line: built by the
// handler on entry, freed on every way out.
#pragma once

#include <argtable2.h>

#include <vector>

class KorvexArgTable {
public:
    template <typename... Entries>
    explicit KorvexArgTable(Entries*... entries) : table_{static_cast<void*>(entries)...}
    {
    }
    ~KorvexArgTable() { arg_freetable(table_.data(), table_.size()); }
    KorvexArgTable(const KorvexArgTable&) = delete;
    KorvexArgTable& operator=(const KorvexArgTable&) = delete;

    bool Built() { return arg_nullcheck(table_.data()) == 0; }
    // The number of parse errors; argv[0] is the subcommand word.
    int Parse(int argc, char** argv) { return arg_parse(argc, argv, table_.data()); }

private:
    std::vector<void*> table_;
};
