/*
 * Decides how a reply goes out under the fault set for its request code, and reads faults from
 * set-file text. ParseFault accepts CODE:KIND[:VALUE], with KIND spelled as FaultName gives it.
 * FaultFor looks a code up, and PlanDelivery turns one reply and one fault into the sends and
 * close flag that EventLoop::Deliver carries out.
 */
#include "sim/faults.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "sim/box_model.h"
#include "sim/text.h"

namespace ostrix::sim {

namespace {

// A delay of -1 makes Deliver send at once instead of queuing.
Send Now(std::vector<uint8_t> bytes, bool fromOther = false) {
  return Send{-1, fromOther, std::move(bytes)};
}
Send Later(int ms, std::vector<uint8_t> bytes) {
  // A negative delay becomes 0, so the reply still goes through the timer queue rather than at
  // once.
  return Send{std::max(ms, 0), false, std::move(bytes)};
}

std::vector<uint8_t> StrayChunk(bool tcp) {
  // On TCP the stray chunk is three bytes; on UDP it is the header and one stray byte, so it looks
  // like a framed datagram.
  if (tcp) return {kStray, kStray, kStray};
  std::vector<uint8_t> stray(kHeader, kHeader + 4);
  stray.push_back(kStray);
  return stray;
}

}  // namespace

const char* FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::None: return "none";
    case FaultKind::NoAnswer: return "noanswer";
    case FaultKind::WrongCode: return "wrongcode";
    case FaultKind::Truncated: return "truncate";
    case FaultKind::Delay: return "delay";
    case FaultKind::CloseConnection: return "close";
    case FaultKind::OtherSender: return "othersender";
    case FaultKind::StrayFirst: return "stray";
  }
  return "none";
}

bool ParseFault(const std::string& text, uint8_t& code, Fault& fault) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ':')) parts.push_back(part);
  // "0x15:delay:300" has three parts and "0x15:close" two. A missing value stays 0, and a value
  // must lie from 0 to 600000.
  if (parts.size() < 2 || parts.size() > 3) return false;
  long c = 0, v = 0;
  if (!ParseNumber(parts[0], 0, 255, c)) return false;
  if (parts.size() == 3 && !ParseNumber(parts[2], 0, 600000, v)) return false;
  static const FaultKind kinds[] = {
      FaultKind::None,  FaultKind::NoAnswer,        FaultKind::WrongCode,   FaultKind::Truncated,
      FaultKind::Delay, FaultKind::CloseConnection, FaultKind::OtherSender, FaultKind::StrayFirst};
  for (FaultKind k : kinds) {
    if (parts[1] == FaultName(k)) {
      code = static_cast<uint8_t>(c);
      fault = Fault{k, static_cast<int>(v)};
      return true;
    }
  }
  return false;
}

Fault FaultFor(const std::map<uint8_t, Fault>& faults, uint8_t code) {
  auto f = faults.find(code);
  return f == faults.end() ? Fault{} : f->second;
}

Delivery PlanDelivery(std::vector<uint8_t> reply, size_t codeAt, const Fault& fault, bool tcp) {
  Delivery d;
  if (reply.empty()) {
    // With no reply to send, a close of the TCP connection is all that a fault can still do.
    d.close = fault.kind == FaultKind::CloseConnection && tcp;
    return d;
  }
  switch (fault.kind) {
    case FaultKind::None: d.sends.push_back(Now(std::move(reply))); break;
    case FaultKind::NoAnswer: break;
    case FaultKind::WrongCode:
      // Flips the high bit of the reply code, so 0x41 becomes 0xC1; a codeAt past the end leaves
      // the reply as it is.
      if (codeAt < reply.size()) reply[codeAt] ^= 0x80;
      d.sends.push_back(Now(std::move(reply)));
      break;
    case FaultKind::Truncated:
      // The reply is cut to value bytes at most. A value of 0 empties it: TCP then sends nothing
      // and UDP an empty datagram.
      reply.resize(std::min(reply.size(), static_cast<size_t>(std::max(fault.value, 0))));
      d.sends.push_back(Now(std::move(reply)));
      break;
    case FaultKind::Delay: d.sends.push_back(Later(fault.value, std::move(reply))); break;
    case FaultKind::CloseConnection: d.close = tcp; break;
    // Only UDP can come from another address; on TCP the reply goes out unchanged.
    case FaultKind::OtherSender: d.sends.push_back(Now(std::move(reply), !tcp)); break;
    case FaultKind::StrayFirst:
      d.sends.push_back(Now(StrayChunk(tcp)));
      // Without a value, the reply follows the stray chunk 20 ms later.
      d.sends.push_back(Later(fault.value > 0 ? fault.value : 20, std::move(reply)));
      break;
  }
  return d;
}

}  // namespace ostrix::sim
