/*
 * Parses the hex bytes an operator types for a raw exchange and renders what the line returned.
 * ParseHexBytes splits each given string on spaces and tabs and decodes each word as hex pairs.
 * RawExchangeText writes the sent bytes, a received count with RawEndWords' reason, and one
 * RawByteLine per byte. RawByteCells gives the same fields as separate cells.
 */
#include "raw_text.h"

#include <cmath>
#include <cstdio>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of one word of hex pairs; false when it is none.
bool WordBytes(const std::string& word, std::vector<unsigned char>& bytes) {
  // An odd count of digits cannot make whole bytes; in a longer word, the pairs before a bad one
  // are already appended when false comes back.
  if (word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    const int high = HexDigit(word[i]);
    const int low = HexDigit(word[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<unsigned char>(16 * high + low));
  }
  return true;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space flushes the last word, and runs of blanks give no empty words.
  for (const char c : text + ' ') {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string ParseHexBytes(const std::vector<std::string>& words, std::vector<unsigned char>& bytes) {
  for (const std::string& given : words) {
    for (const std::string& word : Split(given)) {
      // Example: {"cc 0D", "FF"} gives CC 0D FF and an empty result, while "ABC" comes back as the
      // word that failed.
      if (!WordBytes(word, bytes)) return word;
    }
  }
  return {};
}

double RawMilliseconds(LineClock::duration at) {
  // Rounds to tenths: 12.345 ms becomes 123.45, then 123, then 12.3.
  return std::round(std::chrono::duration<double, std::milli>(at).count() * 10) / 10;
}

std::string RawByteLine(const RawByte& b) {
  char character[8] = "";
  // Only printable ASCII, 0x20 to 0x7E, gets a quoted character.
  if (b.value >= 0x20 && b.value < 0x7F) std::snprintf(character, sizeof character, "'%c'", b.value);
  char line[64];
  std::snprintf(line, sizeof line, "%8.1f ms  %02X  %3d  %-3s%s", RawMilliseconds(b.at), b.value, b.value, character,
                b.echo ? "  echo" : "");
  std::string text = line;
  // Padding left by an empty character or echo field is trimmed.
  text.erase(text.find_last_not_of(' ') + 1);
  return text + '\n';
}

RawCells RawByteCells(const RawByte& b) {
  RawCells cells;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", RawMilliseconds(b.at));
  cells.ms = text;
  cells.hex = HexText({b.value});
  cells.decimal = std::to_string(b.value);
  if (b.value >= 0x20 && b.value < 0x7F) cells.character = std::string("'") + static_cast<char>(b.value) + "'";
  if (b.echo) cells.echo = "echo";
  return cells;
}

std::string RawExchangeText(const RawExchange& raw, const RawLimits& limits) {
  std::string text = "sent: " + (raw.sent.empty() ? std::string("nothing sent") : HexText(raw.sent)) + '\n';
  text += "received: " + Bytes(raw.received.size()) + "; " + RawEndWords(raw.end, limits) + '\n';
  for (const RawByte& b : raw.received) text += RawByteLine(b);
  return text;
}

std::string RawEndWords(RawEnd end, const RawLimits& limits) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  switch (end) {
    case RawEnd::kQuiet:
      return "the line was quiet for " + std::to_string(limits.quiet.count()) + " ms";
    case RawEnd::kMaxBytes:
      return Bytes(limits.maxBytes) + " came, the most asked for";
    case RawEnd::kBound:
      // The bound is truncated to whole milliseconds.
      return "the bound of " + std::to_string(duration_cast<milliseconds>(limits.bound).count()) + " ms passed";
    case RawEnd::kGone:
      return "the port went away";
    case RawEnd::kStopped:
      return "stopped";
    case RawEnd::kNotSent:
      // kNotSent falls through to the closing return, which also answers any value outside the
      // enum.
      break;
  }
  return "the port did not take the bytes";
}

std::string HexText(const std::vector<unsigned char>& bytes) {
  std::string text;
  char byte[4];
  for (const unsigned char value : bytes) {
    std::snprintf(byte, sizeof byte, "%02X", value);
    if (!text.empty()) text += ' ';
    text += byte;
  }
  return text;
}
