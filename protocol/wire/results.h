// Results of the protocol functions that return an int: kOk, or a negative
// code saying what went wrong.  Where one value means different things for
// different functions, each meaning has its own name; the values stay.
#pragma once

#include <string>
#include <utility>

namespace ostrix {

constexpr int kOk = 0;

// Parameter reads and writes (TCP and UDP) and the monitor reads.
constexpr int kNoSocket = -1;  // the socket is -1: nothing was sent
// The TCP commands and the monitor reads: no acceptable answer in time, the
// box closed the connection, or a write was not taken whole.
constexpr int kNoAnswer = -2;

// The UDP parameter exchanges of the MIDI-family boxes.
constexpr int kNameTooLong = -1;          // configuration writes: a name over 16 characters
constexpr int kFirstExchangeFailed = -2;  // the first (or only) exchange got no reply
constexpr int kNameExchangeFailed = -3;   // the name exchange got no reply

// ProbeBox.
constexpr int kBoxFound = 1;
constexpr int kBoxNotFound = 0;
constexpr int kBoxTableFull = -1;

// Writing a box's network parameters.
constexpr int kParametersNotAcknowledged = -1;
constexpr int kRestartNotAcknowledged = -2;

// Above the single command: a check of what the user gave, or an exchange of
// several commands with a box.
constexpr int kRefused = -10;        // a rule refused a value: nothing was sent
constexpr int kNotConnected = -100;  // no connection or socket could be made: nothing was sent
// A read that a write needs first (a box's firmware check) failed: nothing
// was written.
constexpr int kPrecheckFailed = -101;

// What a check or an exchange came to, in one shape for every layer above the
// wire: kOk, or a named code with the text that says what went wrong, in the
// program's own words (ready for a message box or for stderr).
struct Outcome {
  int code = kOk;
  std::string text;
  bool Ok() const { return code == kOk; }
};
inline Outcome Failure(int code, std::string text) { return Outcome{code, std::move(text)}; }

}  // namespace ostrix
