// The journal the launcher tests' stand-in programs and library write to: one line per
// event, fields separated by tabs, appended with one write so processes never interleave
// within a line. The file is named by $QRL_STANDIN_JOURNAL.
#pragma once

#include <string>
#include <vector>

namespace qrtest {

inline constexpr char kStandinJournalEnv[] = "QRL_STANDIN_JOURNAL";

void AppendStandinEvent(const std::vector<std::string>& fields);

// Every line of the journal split into its fields.
std::vector<std::vector<std::string>> ReadStandinJournal(const std::string& path);

}  // namespace qrtest
