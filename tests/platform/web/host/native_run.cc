// The native program's run of a page, for the browser edition to be compared
// with: RunMain over pages read into memory, the Linux (iconv) conversion,
// the question answered as told, the record converted to UTF-8 as the Linux
// program hands it over and kept in memory.
//
//   fuzeki_native_run [--answer yes|no] [--rounds N] [--record FILE] PAGE...
//
// The PAGEs are the run's arguments (none or several give the wrong-argument
// box; a PAGE that cannot be read cannot be opened). Prints one JSON object:
//   {"exitCode": 0, "boxes": [{"text": "...", "flags": 36}, ...],
//    "record": "..." or null, "recordBytes": N, "bestMs": T}
// with the texts converted to UTF-8. --rounds N runs it N times and gives the
// fastest in bestMs (CPU time); --record writes the record's CP932 bytes.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "platform/linux/cp932_iconv.h"
#include "run/run_main.h"
#include "support/fake_platform.h"

namespace {

using Pages = std::map<std::string, std::optional<std::string>>;

// The recording fake with the real conversion and pages from disk.
class NativePlatform : public fuzeki::testing::FakePlatform {
 public:
  NativePlatform(const std::vector<std::string>& names, const Pages& pages, int answer)
      : FakePlatform(converter_), pages_(pages) {
    arguments = names;
    answers = {answer};
  }

  std::unique_ptr<fuzeki::ByteSource> OpenPage(const std::string& path) override {
    const auto found = pages_.find(path);
    if (found == pages_.end() || !found->second) throw fuzeki::EInOutError("cannot read " + path);
    return std::make_unique<fuzeki::testing::ViewSource>(*found->second);
  }
  // The record as the Linux program hands it to its clipboard tool: in UTF-8,
  // converted here too, so that both editions' times hold that work.
  void DeliverRecord(std::string_view cp932) override {
    handedOver = fuzeki::linux_platform::Cp932ToUtf8(cp932);
    FakePlatform::DeliverRecord(cp932);
  }

  std::string handedOver;

 private:
  static const fuzeki::linux_platform::IconvConverter converter_;
  const Pages& pages_;
};

const fuzeki::linux_platform::IconvConverter NativePlatform::converter_;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return bytes.str();
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--answer yes|no] [--rounds N] [--record FILE] PAGE...\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int answer = fuzeki::kIdYes;
  int rounds = 1;
  std::string recordFile;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--answer" && hasValue) {
      const std::string_view value = argv[++i];
      if (value != "yes" && value != "no") return Usage(argv[0]);
      answer = value == "yes" ? fuzeki::kIdYes : fuzeki::kIdNo;
    } else if (argument == "--rounds" && hasValue) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--record" && hasValue) {
      recordFile = argv[++i];
    } else if (argument.starts_with("--")) {
      return Usage(argv[0]);
    } else {
      names.emplace_back(argument);
    }
  }
  Pages pages;
  for (const std::string& name : names) pages.emplace(name, ReadFile(name));

  double best = 1e30;
  std::unique_ptr<NativePlatform> last;
  int exitCode = 1;
  for (int round = 0; round < rounds; ++round) {
    last = std::make_unique<NativePlatform>(names, pages, answer);
    const double start = CpuSeconds();
    exitCode = fuzeki::RunMain(*last);
    best = std::min(best, CpuSeconds() - start);
  }

  if (!recordFile.empty()) {
    std::ofstream file(recordFile, std::ios::binary);
    if (last->clipboardWrites > 0) file << last->clipboard;
    if (!file) {
      std::perror(recordFile.c_str());
      return 1;
    }
  }
  std::string json = "{\"exitCode\": " + std::to_string(exitCode) + ", \"boxes\": [";
  for (std::size_t i = 0; i < last->boxes.size(); ++i) {
    if (i > 0) json += ", ";
    json += "{\"text\": " + JsonString(fuzeki::linux_platform::Cp932ToUtf8(last->boxes[i].text)) +
            ", \"flags\": " + std::to_string(last->boxes[i].flags) + "}";
  }
  json += "], \"record\": ";
  const bool copied = last->clipboardWrites > 0;
  json += copied ? JsonString(last->handedOver) : "null";
  json += ", \"recordBytes\": " + std::to_string(copied ? last->clipboard.size() : 0);
  char bestMs[32];
  std::snprintf(bestMs, sizeof bestMs, "%.3f", best * 1e3);
  json += std::string(", \"bestMs\": ") + bestMs + "}\n";
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}
