/*
 * Writes each cycle of a run as one CSV row and appends rows to a file, or hands them to a
 * caller's sink instead. open checks what the file already holds: it writes the header into an
 * empty file, adds a line end where the last line has none, and refuses a file that starts with
 * another header. Every row is run through CsvCell, and each row starts with the run's start time
 * from IsoUtcText. A write that fails closes the file, so the error is reported once and later
 * writes do nothing.
 */
#include "csv_rows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string_view>

#include "append_file.h"
#include "time_figures.h"

namespace {

// What the file holds at its start and whether its last byte ends a line.
struct Existing {
  bool empty = true;
  bool startsWithHeader = false;
  bool endsLine = true;
};

// If fstat fails or the file has no bytes, the result keeps its defaults and the file is treated
// as empty. A short read at the start counts as no header, and a failed read of the last byte
// counts as a missing line end.
Existing ExistingContent(int fd, const std::string& header) {
  Existing existing;
  struct stat file {};
  if (fstat(fd, &file) != 0 || file.st_size == 0) return existing;
  existing.empty = false;
  std::string start(header.size(), '\0');
  const ssize_t got = pread(fd, start.data(), start.size(), 0);
  existing.startsWithHeader = got == static_cast<ssize_t>(header.size()) && start == header;
  char last = '\n';
  existing.endsLine = pread(fd, &last, 1, file.st_size - 1) == 1 && last == '\n';
  return existing;
}

}  // namespace

const std::string& CsvHeader() {
  static const std::string header =
      "run,round,ended,setting,sent_bytes,reply_bytes,echo_ms,reply_ms,controller_ms,result,message,reported\n";
  return header;
}

// Following RFC 4180, a quote inside the cell is doubled and the whole cell is quoted: a"b,c
// becomes "a""b,c".
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::string& run, const CycleRow& row) {
  return CsvCell(run) + ',' + std::to_string(row.round) + ',' + IsoUtcText(row.ended) + ',' + CsvCell(row.setting) +
         ',' + std::to_string(row.sentBytes) + ',' + std::to_string(row.replyBytes) + ',' + MsText(row.echoMs) + ',' +
         MsText(row.replyMs) + ',' + MsText(row.controllerMs) + ',' + (row.passed ? "pass" : "fail") + ',' + CsvCell(row.message) + ',' +
         CsvCell(row.reported) + '\n';
}

std::string IsoUtcText(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // This division rounds down for times before 1970. For ms = -1 it gives -1 second, and the
  // remainder -1 + 1000 = 999 yields ".999Z".
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return {};
  // 40 bytes leave room for the 19 date characters plus ".mmmZ" and the terminator. If gmtime_r or
  // strftime fails, an empty string is returned.
  char text[40];
  const std::size_t date = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  if (date == 0) return {};
  const int rest = std::snprintf(text + date, sizeof text - date, ".%03dZ", static_cast<int>(ms - seconds * 1000LL));
  return rest < 0 ? std::string() : std::string(text);
}

CsvFile::~CsvFile() { close(); }

std::string CsvFile::open(const std::string& path, std::chrono::system_clock::time_point runStart,
                          CsvColumns columns) {
  close();
  // A rack file's header starts with "port,"; a file with the other header is refused like any
  // foreign file.
  const std::string header = (columns == CsvColumns::kPortFirst ? "port," : "") + CsvHeader();
  std::string reason;
  // Read and write: the start of what is there tells whether the header is.
  const int fd = OpenForAppending(path, reason, O_RDWR);
  if (fd < 0) return "The CSV file cannot be written in " + path + ": " + reason + ".";
  const Existing existing = ExistingContent(fd, header);
  if (!existing.empty && !existing.startsWithHeader) {
    ::close(fd);
    // The header is quoted without its trailing line end. The descriptor is closed, so writing()
    // stays false.
    return "The CSV file " + path + " has other columns than this run's (its first line is not " +
           std::string(header, 0, header.size() - 1) + "); name a new file for this run.";
  }
  fd_ = fd;
  path_ = path;
  run_ = IsoUtcText(runStart);
  if (existing.empty) return append(header);
  return existing.endsLine ? std::string() : append("\n");
}

// Closes any open file first. Rows then go to sink with no header and no file checks, and write
// always returns empty.
void CsvFile::handTo(std::function<void(const std::string& line)> sink, std::chrono::system_clock::time_point runStart) {
  close();
  sink_ = std::move(sink);
  run_ = IsoUtcText(runStart);
}

std::string CsvFile::write(const CycleRow& row) {
  if (sink_ == nullptr) return append(CsvLine(run_, row));
  sink_(CsvLine(run_, row));
  return {};
}

// This method only appends to the file: with no file open (including after handTo) it writes
// nothing. An empty line is skipped, and a missing line end is added.
std::string CsvFile::writeWithPort(const std::string& port, const std::string& line) {
  if (line.empty()) return {};
  return append(CsvCell(port) + ',' + line + (line.back() == '\n' ? "" : "\n"));
}

void CsvFile::close() {
  // Every row went to the kernel by write(); close has nothing to flush.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Clearing the sink here means a later open or handTo starts with neither a file nor a sink.
  sink_ = nullptr;
}

std::string CsvFile::append(const std::string& text) {
  if (fd_ < 0) return {};
  const int error = WriteAll(fd_, text);
  if (error == 0) return {};
  // Closing makes later appends return empty, so the user sees this error only once.
  close();
  return "The CSV file in " + path_ + " has stopped: " + ErrnoText(error) + ".";
}
