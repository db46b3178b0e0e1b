/*
 * Turns results into words. CauseText gives each Cause its fixed text. CauseOfCommand maps a
 * command's int code to a Cause by reading it for its command family, because the same negative
 * value stands for different failures in different families.
 */
#include "protocol/wire/results.h"

namespace ostrix {

const char* CauseText(Cause cause) {
  switch (cause) {
    case Cause::None: return "done";
    case Cause::NoSocket: return "no socket: nothing was sent";
    case Cause::NoAnswer: return "no answer from the box";
    case Cause::NameTooLong: return "the name is longer than 16 characters";
    case Cause::FirstExchangeFailed: return "the box did not answer the first exchange";
    case Cause::NameExchangeFailed: return "the box did not answer the name exchange";
    case Cause::ParametersNotAcknowledged: return "the network parameters were not acknowledged";
    case Cause::RestartNotAcknowledged: return "the restart was not acknowledged";
    case Cause::UnknownCode: return "an unknown result";
    case Cause::NotConnected: return "no connection to the box: nothing was sent";
    case Cause::PrecheckFailed: return "the check before the write failed: nothing was written";
    case Cause::Refused: return "refused: nothing was sent";
    case Cause::SnapshotUnread: return "the values before the write could not be read";
    case Cause::SnapshotNotStored: return "the history entry could not be stored";
    case Cause::FileUnreadable: return "a file could not be read";
    case Cause::FileUnwritable: return "a file could not be written";
    case Cause::NotADocument: return "not a document this program reads";
  }
  // This is reached only by a value outside the enumerators, such as one cast from an int.
  return "an unknown result";
}

Cause CauseOfCommand(CommandCodes codes, int code) {
  // kOk means success in every family, so it is checked before the family is looked at.
  if (code == kOk) return Cause::None;
  // The same code splits by family: -1 is NoSocket for Tcp and Udp, NameTooLong for UdpConfigWrite
  // and ParametersNotAcknowledged for Network; -2 is NoAnswer, FirstExchangeFailed or
  // RestartNotAcknowledged.
  switch (codes) {
    case CommandCodes::Tcp:
      if (code == kNoSocket) return Cause::NoSocket;
      if (code == kNoAnswer) return Cause::NoAnswer;
      break;
    case CommandCodes::Udp:
      if (code == kNoSocket) return Cause::NoSocket;
      if (code == kFirstExchangeFailed) return Cause::FirstExchangeFailed;
      if (code == kNameExchangeFailed) return Cause::NameExchangeFailed;
      break;
    case CommandCodes::UdpConfigWrite:
      // The exchange hands these writes a socket it opened: their -1 is the
      // name's, not kNoSocket.
      if (code == kNameTooLong) return Cause::NameTooLong;
      if (code == kFirstExchangeFailed) return Cause::FirstExchangeFailed;
      if (code == kNameExchangeFailed) return Cause::NameExchangeFailed;
      break;
    case CommandCodes::Network:
      if (code == kParametersNotAcknowledged) return Cause::ParametersNotAcknowledged;
      if (code == kRestartNotAcknowledged) return Cause::RestartNotAcknowledged;
      break;
  }
  // A code the family does not list ends here, such as -3 from a Tcp command.
  return Cause::UnknownCode;
}

}  // namespace ostrix
