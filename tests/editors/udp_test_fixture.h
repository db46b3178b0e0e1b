// Shared ground of the UDP editor tests: one emulator serving the boxes the
// editors talk to, datagram builders, and control of the command port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include "protocol/net/transport.h"
#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"
#include "tests/editors/no_history.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

namespace ostrix::test {

constexpr unsigned kReplyTime = 250;
constexpr uint32_t kLtcBox = Loopback(60);
constexpr uint32_t kMidiBox = Loopback(61);
constexpr uint32_t kRtpBox = Loopback(62);
constexpr uint32_t kUmpBox = Loopback(63);
constexpr uint32_t kSilentBox = Loopback(64);  // no box there

inline void Append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Append32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The configuration datagram of the timecode and MIDI boxes, by its fields.
struct UdpConfig {
  uint8_t profile = 0;
  uint32_t target = 0;
  uint16_t controlPort = 0;
  uint16_t in1 = 0, in2 = 0, out1 = 0, out2 = 0;  // port groups 1..4
  uint8_t flags[4] = {};
  uint32_t redundant = 0;

  // Bytes 5..23 as the emulator keeps them.
  void Store(sim::BoxState& box) const {
    Bytes b = Body();
    std::copy(b.begin(), b.begin() + 19, box.udpConfig);
    PutBE32(box.redundantAddress, redundant);
  }
  // Bytes 5..27.
  Bytes Body() const {
    Bytes b = {profile};
    Append32(b, target);
    Append16(b, controlPort);
    const uint16_t ports[4] = {in1, in2, out1, out2};
    for (int g = 0; g < 4; ++g) {
      Append16(b, ports[g]);
      b.push_back(flags[g]);
    }
    Append32(b, redundant);
    return b;
  }
  // The 28-byte write request.
  Bytes WriteRequest() const { return Frame('0', Body()); }
};

// The 22-byte name request.
inline Bytes NameRequest(const std::string& name) {
  Bytes b = Frame('H', Bytes(name.begin(), name.end()));
  b.resize(22, 0);
  return b;
}

inline std::vector<Bytes> Datagrams(const std::vector<sim::Request>& requests) {
  std::vector<Bytes> out;
  for (const auto& r : requests) {
    if (r.transport == sim::Transport::Udp) out.push_back(r.bytes);
  }
  return out;
}

// Holds the program's UDP command port so that the editors cannot open it.
class PortBlocker {
 public:
  PortBlocker() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kCommandPort);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    if (bound_) ++held;
  }
  ~PortBlocker() {
    if (bound_) --held;
    close(fd_);
  }
  bool Bound() const { return bound_; }

  // How many blockers of this program hold the port now.
  static inline int held = 0;

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// Other test programs on this machine bind the command port for a moment
// too; an editor action waits until it is free (unless a test holds it).
inline void WaitForCommandPort() {
  for (int i = 0; i < 200 && PortBlocker::held == 0; ++i) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kCommandPort);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(fd);
    if (free) return;
    SleepMs(25);
  }
}

// Runs a block with another narrow code page, then goes back to UTF-8.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) { std::setlocale(LC_CTYPE, name); }
  ~LocaleScope() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

// Clicks a radio button the way a user does: it becomes selected, then its
// click event runs.
inline void ClickRadio(wxRadioButton* button) {
  button->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
  event.SetEventObject(button);
  event.SetInt(1);
  button->GetEventHandler()->ProcessEvent(event);
}

// One emulator for the whole program; each test starts from fresh boxes.
class UdpEditorTest : public ::testing::Test {
 protected:
  static constexpr std::pair<uint32_t, uint8_t> kBoxes[] = {
      {kLtcBox, 4}, {kMidiBox, 2}, {kRtpBox, 20}, {kUmpBox, 23}};

  static void SetUpTestSuite() {
    // Names are converted with the narrow code page: make it UTF-8, as on a
    // usual desktop, whatever the test runner's environment says.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    NoHistory();
    if (emulator_) return;
    emulator_ = std::make_unique<sim::Emulator>();
    for (auto [address, type] : kBoxes) {
      if (!emulator_->AddBox(sim::MakeBox(address, type))) {
        ADD_FAILURE() << "cannot serve box " << std::hex << address;
      }
    }
    emulator_->Start();
  }

  void SetUp() override {
    for (auto [address, type] : kBoxes) {
      emulator_->WithBox(address, [&](sim::BoxState& b) { b = sim::MakeBox(address, type); });
      emulator_->ClearFaults(address);
    }
    WaitForCommandPort();
    emulator_->ClearRequests();
  }

  static sim::Emulator& Emu() { return *emulator_; }
  static void Box(uint32_t address, const std::function<void(sim::BoxState&)>& fn) {
    emulator_->WithBox(address, fn);
  }
  static void Fault(uint32_t address, uint8_t code, sim::FaultKind kind, int value = 0) {
    emulator_->SetFault(address, code, sim::Fault{kind, value});
  }
  // The datagrams the box got since the test's last look.
  static std::vector<Bytes> Sent(uint32_t address) {
    auto out = Datagrams(emulator_->RequestsTo(address));
    emulator_->ClearRequests();
    return out;
  }
  // Lets a datagram that should not have gone out arrive if it did.
  static std::vector<Bytes> SentAfterPause(uint32_t address) {
    Pump(60);
    return Sent(address);
  }

 private:
  static inline std::unique_ptr<sim::Emulator> emulator_;
};

}  // namespace ostrix::test
