// Results.  The command functions return an int: kOk, or a negative code
// saying what went wrong, as the box's command set defines them; one value
// means different things for different functions.  Above the single command
// every failure is an Outcome: a Cause, one meaning per value, with the text
// that says what went wrong.  CauseOfCommand translates a command's code once,
// where the exchange policy (protocol/net/box_exchange.h, network_change.h) calls
// the command.
#pragma once

#include <string>
#include <utility>

namespace ostrix {

// The command functions' codes.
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

// What went wrong, above the single command: one meaning per value.
enum class Cause {
  None,  // nothing: the outcome is Ok
  // A command's code, translated (CauseOfCommand).
  NoSocket,                   // the command had no socket: nothing was sent
  NoAnswer,                   // no acceptable answer in time, or a write not taken whole
  NameTooLong,                // a name over 16 characters (the configuration was written)
  FirstExchangeFailed,        // the first (or only) UDP exchange got no reply
  NameExchangeFailed,         // the UDP name exchange got no reply
  ParametersNotAcknowledged,  // the network parameters were not acknowledged
  RestartNotAcknowledged,     // the network parameters were, the restart was not
  UnknownCode,                // a code the command does not return
  // Around the commands.
  NotConnected,       // no connection or socket could be made: nothing was sent
  PrecheckFailed,     // a read that a write needs first (a firmware check) failed
  Refused,            // a rule or a check refused what was given: nothing was sent
  SnapshotUnread,     // the values a write would replace could not be read
  SnapshotNotStored,  // the history entry of a write could not be stored
  // Files and documents.
  FileUnreadable,  // a file or folder could not be read
  FileUnwritable,  // a file could not be written
  NotADocument,    // a document (or a backup's index) is malformed
};

// What `cause` means, in a few words ("no answer from the box").
const char* CauseText(Cause cause);

// The command families, each with its own reading of the codes.
enum class CommandCodes {
  Tcp,             // the TCP parameter commands and the monitor reads
  Udp,             // the UDP parameter reads and the port and endpoint writes
  UdpConfigWrite,  // the MIDI-family configuration writes, on a socket the exchange opened
  Network,         // WriteNetworkParameters
};

// The Cause of a command's code (Cause::None for kOk).
Cause CauseOfCommand(CommandCodes codes, int code);

// What a check or an exchange came to, in one shape for every layer above the
// wire: Ok, or a Cause with the text that says what went wrong, in the
// program's own words (ready for a message box or for stderr).
struct Outcome {
  Cause cause = Cause::None;
  std::string text;
  bool Ok() const { return cause == Cause::None; }
};
inline Outcome Failure(Cause cause, std::string text) { return Outcome{cause, std::move(text)}; }

}  // namespace ostrix
