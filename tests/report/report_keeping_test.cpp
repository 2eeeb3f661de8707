// A report kept under its name where the folder's filesystem makes no hard
// links (vfat and exFAT sticks, many network shares), nor renames that refuse
// to replace: the C library's calls are refused through LD_PRELOAD
// (refusing_calls.cpp). Either way the report is never written over a file
// that appeared while the run went on, nor through a link planted at its
// name; a report that cannot be kept under its name stays in its temporary
// file, which the message names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "report_file.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// What stands at the report's name when the run ends.
enum class Planted { kNothing, kFile, kLinkToElsewhere };

struct KeepingCase {
  const char* refused;  // the calls the filesystem does not make
  Planted planted;
};

std::string NameOf(const KeepingCase& c) {
  static const char* const kPlanted[] = {"Nothing", "AFile", "ALink"};
  const std::string refused = c.refused;
  std::string name = refused.empty() ? "AllCalls" : "No_";
  for (char letter : refused) name += letter == ' ' ? '_' : letter;
  return name + "_" + kPlanted[static_cast<int>(c.planted)] + "Planted";
}

void PrintTo(const KeepingCase& c, std::ostream* out) { *out << NameOf(c); }

class ReportKeeping : public ::testing::TestWithParam<KeepingCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("korvel-keeping-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(setenv("KORVEL_TEST_REFUSE", GetParam().refused, 1), 0);
  }
  void TearDown() override {
    unsetenv("KORVEL_TEST_REFUSE");
    fs::remove_all(dir);
  }

  // Whether link fails here as a filesystem without hard links has it fail.
  bool LinksRefused() const {
    std::ofstream(dir / "a") << "a";
    errno = 0;
    const bool refused = link((dir / "a").c_str(), (dir / "b").c_str()) != 0 && errno == EPERM;
    fs::remove(dir / "a");
    fs::remove(dir / "b");
    return refused;
  }

  fs::path dir;
};

TEST_P(ReportKeeping, IsKeptUnderItsNameOrLeftInItsTemporaryFileNeverOverAnother) {
  const KeepingCase& c = GetParam();
  const bool noLinks = std::string(c.refused).starts_with("link");
  ASSERT_EQ(LinksRefused(), noLinks) << "LD_PRELOAD=" << (getenv("LD_PRELOAD") ? getenv("LD_PRELOAD") : "");
  const fs::path path = dir / "check.html";
  const fs::path elsewhere = dir / "elsewhere.html";
  const std::string html = "<!DOCTYPE html><title>check</title>\n";
  const mode_t before = umask(027);
  ReportFile report;
  ASSERT_EQ(report.open(path), "");
  const std::string temporary = report.temporaryPath();
  // What appeared while the run went on.
  if (c.planted == Planted::kFile) std::ofstream(path) << "an older report";
  if (c.planted == Planted::kLinkToElsewhere) fs::create_symlink(elsewhere, path);

  const std::string failure = report.keep(html);
  umask(before);

  if (c.planted == Planted::kNothing) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Contents(path), html);
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    return;
  }
  EXPECT_EQ(failure, "The report " + path.string() + " exists; no report is written over a file. It is kept in " +
                         temporary + ".");
  EXPECT_EQ(Contents(temporary), html);
  if (c.planted == Planted::kFile) {
    EXPECT_EQ(Contents(path), "an older report");
  } else {
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(elsewhere));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filesystems, ReportKeeping,
    ::testing::Values(KeepingCase{"", Planted::kNothing}, KeepingCase{"", Planted::kFile},
                      KeepingCase{"link", Planted::kNothing}, KeepingCase{"link", Planted::kFile},
                      KeepingCase{"link", Planted::kLinkToElsewhere},
                      KeepingCase{"link renameat2", Planted::kNothing},
                      KeepingCase{"link renameat2", Planted::kFile},
                      KeepingCase{"link renameat2", Planted::kLinkToElsewhere}),
    [](const auto& info) { return NameOf(info.param); });

}  // namespace
