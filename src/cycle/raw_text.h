// A raw exchange as text: the hex bytes an engineer types, one line per byte
// received, and why the exchange stopped. korvel-ctl prints these lines and
// the session record keeps the same ones, so that the two read alike.
#pragma once

#include <string>
#include <vector>

#include "raw_exchange.h"

// "CC", "FD 01", "fd01": each word (spaces split words) a whole number of hex
// pairs. Empty when they are all bytes, else the first word that is not.
std::string ParseHexBytes(const std::vector<std::string>& words, std::vector<unsigned char>& bytes);

// Milliseconds to a tenth, hex, decimal, the character in quotes when it is
// printable ASCII (nothing otherwise), and "echo" when taken for the echo:
//   "    33.6 ms  CC  204       echo\n"
//   "   200.1 ms  41   65  'A'\n"
std::string RawByteLine(const RawByte& b);

// One byte as the columns of a table show it: the same texts as RawByteLine.
struct RawCells {
  std::string ms;         // "33.6"
  std::string hex;        // "CC"
  std::string decimal;    // "204"
  std::string character;  // "'A'"; empty when not printable ASCII
  std::string echo;       // "echo" when taken for the echo, else empty
};
RawCells RawByteCells(const RawByte& b);

// The whole exchange: what was sent, how many bytes came and why the taking
// stopped, then one RawByteLine per byte:
//   "sent: CC\nreceived: 6 bytes; the line was quiet for 1000 ms\n" + lines
std::string RawExchangeText(const RawExchange& raw, const RawLimits& limits);

// A duration as RawByteLine shows it: milliseconds to a tenth.
double RawMilliseconds(LineClock::duration at);

// Why the exchange stopped taking bytes: "the line was quiet for 1000 ms".
std::string RawEndWords(RawEnd end, const RawLimits& limits);

// "1 byte", "6 bytes"
std::string Bytes(std::size_t count);

// "CC 0D"
std::string HexText(const std::vector<unsigned char>& bytes);
