/*
 * Maps the link error codes to their fixed texts through one table indexed by code. A code outside
 * the table falls back to 11 (protocol error), both in the text and in the number reported.
 */
#include "linkcommon/LinkErrors.h"

#include <array>

namespace linkcommon {
namespace {

// Holds one entry per code from 0 to kLastErrorCode. Codes 24 to 28 have no LinkError and an empty
// text. The codes from 29 on repeat several earlier texts under their own numbers.
constexpr std::array<const char*, kLastErrorCode + 1> kErrorTexts = {
    "no error",                   // 0
    "transmit error",             // 1
    "receive error",              // 2
    "too much devices",           // 3
    "search error",               // 4
    "no channels",                // 5
    "invalid channel index",      // 6
    "invalid checksum",           // 7
    "com port blocked",           // 8
    "invalid channels mask",      // 9
    "device not found",           // 10
    "protocol error",             // 11
    "invalid device",             // 12
    "multipacket tx not supported",  // 13
    "no logs supported",          // 14
    "transmission finished",      // 15
    "no logs found",              // 16
    "invalid fileID",             // 17
    "invalid filePart: 0 -> fileheader, 1 -> measurement data",  // 18
    "no smart sensor",            // 19
    "invalid log mask",           // 20
    "invalid param",              // 21
    "autoadjust command fault",   // 22
    "buffer not initialized",     // 23
    "",                           // 24
    "",                           // 25
    "",                           // 26
    "",                           // 27
    "",                           // 28
    "modbus exception",           // 29
    "invalid IP address",         // 30
    "invalid port number",        // 31
    "no connection",              // 32
    "invalid checksum",           // 33
    "no device found",            // 34
    "protocol error",             // 35
    "invalid channel mask",       // 36
    "invalid sensor info",        // 37
    "invalid channel number",     // 38
    "no smart device",            // 39
    "invalid device port number", // 40
    "invalid bus address",        // 41
    "invalid file id",            // 42
    "dll internal error",         // 43
    "transmission finished",      // 44
    "invalid mode",               // 45
    "multipacket tx not supported",  // 46
    "no logs supported",          // 47
    "no logs found",              // 48
    "invalid param",              // 49
};

// Example: -1 and 50 both give 11, while 29 stays 29.
int NormalisedCode(int code) { return code >= 0 && code <= kLastErrorCode ? code : errProtocol; }

}  // namespace

// After normalising, the index is always in 0..49, so the lookup stays inside the array.
const char* LinkErrorText(int code) { return kErrorTexts[static_cast<size_t>(NormalisedCode(code))]; }

// Example: ErrorStateText(-5) gives "11: protocol error". The number shown is the normalised one,
// not the caller's.
std::string ErrorStateText(int code) {
  const int shown = NormalisedCode(code);
  return std::to_string(shown) + ": " + LinkErrorText(shown);
}

}  // namespace linkcommon
