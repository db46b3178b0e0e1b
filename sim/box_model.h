// What a box does with a request: one table of the commands a box knows.
// Each row names the command's code, whether it travels with the header,
// the length of the request and the handler that answers it.  The same
// table dispatches requests and cuts a TCP receive that holds several
// requests sent back to back into those requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/box_emulator.h"

namespace ostrix::sim {

// The four bytes that open every datagram (and the master block on TCP).
inline constexpr uint8_t kHeader[4] = {0xFF, 0xFF, 0x45, 0x44};

// True when `p` holds the header and at least a code after it.
bool IsFramed(const uint8_t* p, size_t n);

// One request to a box, the header taken off.
struct Ask {
  const uint8_t* q = nullptr;  // command code first
  size_t n = 0;                // bytes at q, at least 1
  bool framed = false;         // it came with the header
  uint64_t ms = 0;             // the emulator's clock, for the moving values
};

using Reply = std::vector<uint8_t>;  // reply code first; empty: no answer
using Handler = Reply (*)(BoxState&, const Ask&);
// The length of a request whose length depends on the box or on its own
// bytes (header included when framed); 0 when the `n` bytes at `p` do not
// tell.
using LengthRule = size_t (*)(const BoxState&, const uint8_t* p, size_t n);

struct Command {
  uint8_t code;
  bool framed;
  size_t length;        // whole request, header included; 0: `lengthOf` says
  LengthRule lengthOf;  // only where `length` is 0
  Handler handler;
  const char* name;
};

// Every row; a code may have a row per framing.
const std::vector<Command>& Commands();

// The row for `code` as sent (framed or bare).  A box answers a command it
// knows one way when it comes the other way too, by the same handler but
// with no length of its own: `dispatch` takes that row when there is no
// exact one.  nullptr when the box does not know the code.
const Command* FindCommand(uint8_t code, bool framed, bool dispatch);

// The reply to a request (empty when the box does not answer it).
Reply BoxReply(BoxState& box, const Ask& ask);

// The length of the request at `p` when its command has one and `n` holds
// at least that much; otherwise (unknown, variable or short) all `n` bytes.
size_t RequestLength(const BoxState& box, const uint8_t* p, size_t n);

}  // namespace ostrix::sim
