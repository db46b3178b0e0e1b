/*
 * Emulates a boot loader. BootReply dispatches on a request's first byte: it answers discovery
 * with a record, resets the transfer state on a length announcement, stores blocks by offset, and
 * marks the start. Image lays the stored blocks over a zeroed buffer of the announced length.
 */
#include "sim/boot_loader.h"

#include <algorithm>

#include "protocol/wire/bytes.h"

namespace ostrix::sim {

namespace {

std::vector<uint8_t> Record(const BootLoaderConfig& c) {  // 0x04 -> 0x05
  std::vector<uint8_t> rec = {
      0x05, c.versionMajor, c.versionMinor, c.appType, c.fwMajor, c.fwMinor, c.vendorId,
      0,    c.mac[0],       c.mac[1],       c.mac[2],  c.mac[3],  c.mac[4],  c.mac[5]};
  // The record is padded with zeros or cut to recordLength, clamped to 0..240.
  rec.resize(static_cast<size_t>(std::clamp(c.recordLength, 0, 240)), 0);
  return rec;
}

std::vector<uint8_t> AnnounceLength(const BootLoaderConfig& c, BootLoaderState& s, const uint8_t* q,
                                    size_t n) {
  if (n < 5) return {};
  s.announcedLength = GetBE32(q + 1);
  s.lengthAnnounced = true;
  s.blocks.clear();
  s.blocksReceived = 0;
  s.started = false;
  if (!c.answerLength) return {};
  return {0x21};
}

std::vector<uint8_t> TakeBlock(const BootLoaderConfig& c, BootLoaderState& s, const uint8_t* q,
                               size_t n) {
  if (n < kBootBlockLength) return {};
  int ordinal = s.blocksReceived++;
  // The counter advances even for a block that is neither stored nor acknowledged, so
  // silentAtBlock counts every block received.
  if (ordinal == c.silentAtBlock || c.silentAtOffset == int64_t{GetBE32(q + 1)}) return {};
  s.blocks[GetBE32(q + 1)].assign(q + 5, q + kBootBlockLength);
  return {0x23};
}

}  // namespace

std::vector<uint8_t> BootLoaderState::Image() const {
  std::vector<uint8_t> image(announcedLength, 0);
  for (const auto& [offset, data] : blocks) {
    // Bytes past the announced length are dropped.
    for (size_t i = 0; i < data.size() && uint64_t{offset} + i < image.size(); ++i)
      image[offset + i] = data[i];
  }
  return image;
}

std::vector<uint8_t> BootReply(BootLoaderConfig& config, BootLoaderState& state, const uint8_t* q,
                               size_t n) {
  switch (q[0]) {
    case 0x04: return Record(config);
    case 0x20: return AnnounceLength(config, state, q, n);
    case 0x22: return TakeBlock(config, state, q, n);
    case 0x08: state.started = true; return {};
    default: return {};
  }
}

size_t BootRequestLength(const uint8_t* p, size_t n) {
  // Only a block request has a fixed length: an incomplete one gives 0, and any other request
  // takes all n bytes.
  if (n == 0 || p[0] != 0x22) return n;
  return n < kBootBlockLength ? 0 : kBootBlockLength;
}

}  // namespace ostrix::sim
