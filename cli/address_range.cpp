/*
 * Parses typed address ranges into 32-bit addresses, first octet highest. ParseAddressRanges
 * splits a comma list, ParseRange sends each item to the prefix, dash or single-address parser,
 * and AddRange expands it while dropping .0 and .255. The union is then sorted, deduplicated and
 * capped. Each parser returns false with a readable error, and may leave its outputs partly
 * written.
 */
#include "cli/address_range.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "protocol/backup/backup_table.h"

namespace ostrix::cli {

// Exactly four decimal octets of 0-255 without leading zeros, as inet_pton
// takes them (unlike inet_addr), on every system alike.
bool ParseAddress(const std::string& text, uint32_t& address) {
  uint32_t parsed = 0;
  unsigned octets = 0, value = 0, digits = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      if (digits == 1 && value == 0) return false;  // a leading zero
      value = value * 10 + static_cast<unsigned>(c - '0');
      // Checked after each digit, so value never exceeds 2559 and "256" fails at its third digit.
      if (value > 255) return false;
      ++digits;
    } else if (c == '.' && digits > 0 && octets < 4) {
      parsed = parsed << 8 | value;
      ++octets;
      value = digits = 0;
    } else {
      return false;
    }
  }
  if (octets != 4) return false;
  address = parsed;
  return true;
}

namespace {

// Up to three digits, with leading zeros allowed ("032" is 32), and at most max.
bool ParseSmallNumber(const std::string& text, unsigned max, unsigned& value) {
  if (text.empty() || text.size() > 3) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= max;
}

// "a.b.c.d/prefix": every address of the prefix a box can have.
bool ParsePrefixRange(const std::string& text, size_t slash, uint32_t& first, uint32_t& last,
                      std::string& error) {
  const std::string quoted = "'" + text + "'";
  unsigned prefix = 0;
  uint32_t base = 0;
  if (!ParseAddress(text.substr(0, slash), base) ||
      !ParseSmallNumber(text.substr(slash + 1), 32, prefix)) {
    error = "the range " + quoted + " is not an address/prefix such as 192.168.1.0/24";
    return false;
  }
  if (prefix < 16) {
    error = "the range " + quoted + " is larger than /16 (65,536 addresses); scan it in parts";
    return false;
  }
  const uint32_t size = prefix == 32 ? 1u : (1u << (32 - prefix));
  first = base & ~(size - 1);
  last = first + (size - 1);
  // A last octet of 0 or 255 is no box's address (the window refuses it
  // too); every other address of the prefix is looked at.
  if ((first & 0xFFu) == 0) ++first;
  if ((last & 0xFFu) == 0xFFu && last > first) --last;
  if (first > last || (last & 0xFFu) == 0xFFu) {
    error = "the range " + quoted +
            " holds no address a box can have (a last octet of 0 or "
            "255 is left out)";
    return false;
  }
  return true;
}

// "a.b.c.d-e" or "a.b.c.d-a.b.e.f".
bool ParseDashRange(const std::string& text, size_t dash, uint32_t& first, uint32_t& last,
                    std::string& error) {
  const std::string quoted = "'" + text + "'";
  const std::string from = text.substr(0, dash), to = text.substr(dash + 1);
  if (!ParseAddress(from, first)) {
    error = "the range " + quoted + " does not start with an address";
    return false;
  }
  unsigned lastOctet = 0;
  if (ParseSmallNumber(to, 255, lastOctet)) {
    last = (first & 0xFFFFFF00u) | lastOctet;
  } else if (!ParseAddress(to, last)) {
    error = "the range " + quoted + " does not end with an octet or an address";
    return false;
  }
  if (last < first) {
    error = "the range " + quoted + " ends before it starts";
    return false;
  }
  // Compares last - first, one less than the count, so a span over the whole address space cannot
  // overflow the count.
  if (last - first >= kMaxRangeSize) {
    error = "the range " + quoted + " holds more than 65,536 addresses (a /16); scan it in parts";
    return false;
  }
  return true;
}

}  // namespace

bool ParseRange(const std::string& text, uint32_t& first, uint32_t& last, std::string& error) {
  const size_t slash = text.find('/');
  // A slash is looked for before a dash, so an item with both is parsed as a prefix.
  if (slash != std::string::npos) return ParsePrefixRange(text, slash, first, last, error);
  const size_t dash = text.find('-');
  if (dash != std::string::npos) return ParseDashRange(text, dash, first, last, error);
  if (!ParseAddress(text, first)) {
    error = "'" + text +
            "' is neither an address nor a range (a.b.c.d-e, a.b.c.d-a.b.e.f, a.b.c.d/16 to "
            "a.b.c.d/32, or several separated by commas)";
    return false;
  }
  last = first;
  return true;
}

namespace {

// The addresses of one range of a list, .0 and .255 left out (a single
// address is taken as typed); false with `error` set.
bool AddRange(const std::string& text, std::vector<uint32_t>& addresses, std::string& error) {
  uint32_t first = 0, last = 0;
  if (!ParseRange(text, first, last, error)) return false;
  // A single address is kept as typed, even when it ends in .0 or .255.
  if (first == last) {
    addresses.push_back(first);
    return true;
  }
  const size_t before = addresses.size();
  for (uint64_t a = first; a <= last; ++a) {
    const uint32_t octet = static_cast<uint32_t>(a) & 0xFFu;
    if (octet != 0 && octet != 0xFFu) addresses.push_back(static_cast<uint32_t>(a));
  }
  if (addresses.size() == before) {
    error = "the range '" + text +
            "' holds no address a box can have (a last octet of 0 or 255 is left out)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseAddressRanges(const std::string& text, AddressRanges& ranges, std::string& error) {
  std::vector<uint32_t> addresses;
  std::string spans;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty text, two commas in a row or a trailing comma all give an empty item.
    if (item.empty()) {
      error = "the range list '" + text + "' has an empty item (ranges are separated by one comma)";
      return false;
    }
    uint32_t first = 0, last = 0;
    // first and last are read here only for the span text; AddRange parses the item again to
    // collect its addresses.
    if (!ParseRange(item, first, last, error) || !AddRange(item, addresses, error)) return false;
    spans += (spans.empty() ? "" : ",") + RangeText(first, last);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  if (addresses.size() > kMaxRangeSize) {
    error = "the ranges '" + text +
            "' hold more than 65,536 addresses in all (a /16); scan them in parts";
    return false;
  }
  ranges.addresses = std::move(addresses);
  ranges.text = std::move(spans);
  return true;
}

}  // namespace ostrix::cli
