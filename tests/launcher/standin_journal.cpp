#include "tests/launcher/standin_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qrtest {

void AppendStandinEvent(const std::vector<std::string>& fields) {
  const char* path = std::getenv(kStandinJournalEnv);
  // With the variable unset or empty, journaling is off and the event is dropped without any
  // error.
  if (!path || !*path) return;
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
  line += "\n";
  // The mode 0600 applies only when the file is created, and O_CLOEXEC keeps the descriptor out of
  // any program this process starts.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
  close(fd);
}

std::vector<std::vector<std::string>> ReadStandinJournal(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  std::string line;
  // A file that cannot be opened makes the stream fail at once, so the result is an empty list.
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

}  // namespace qrtest
