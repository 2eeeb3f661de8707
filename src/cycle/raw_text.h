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

// A duration as RawByteLine shows it: milliseconds to a tenth.
double RawMilliseconds(LineClock::duration at);

// Why the exchange stopped taking bytes: "the line was quiet for 1000 ms".
std::string RawEndWords(RawEnd end, const RawLimits& limits);

// "1 byte", "6 bytes"
std::string Bytes(std::size_t count);

// "CC 0D"
std::string HexText(const std::vector<unsigned char>& bytes);
