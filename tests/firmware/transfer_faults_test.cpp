// The upload wizard's transfer when the boot loader misbehaves part-way: a
// wrong acknowledgement code, an acknowledgement from another host, a
// connection closed or reset.  A small boot loader of the test's own, on
// 127.0.11.8, answers discovery, the length and the blocks, and misbehaves at
// one chosen block.  Every case must abort on the next tick: the error
// message, nothing claimed as done, and no start command.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include "firmware/upload_wizard.h"
#include "firmware/wizard_pages.h"
#include "protocol/net/transport.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::ExpectMessage;
using ostrix::test::Loopback;

namespace {

// The fake boot loader serves on kBootAddress. kOtherHost is a neighbouring loopback address whose
// socket exists only to answer from a different source in the OtherSender case.
constexpr uint32_t kBootAddress = Loopback(0, 11, 8);
constexpr uint32_t kOtherHost = Loopback(0, 11, 9);
// Both a datagram socket and a listening stream socket are bound to this one port, so the wizard's
// discovery finds the fake over whichever transport the case serves.
constexpr uint16_t kBootPort = 61170;

// What the fake does in place of the normal block acknowledgement. Close and Reset act on the TCP
// connection, and the case table pairs them only with TCP.
enum class Misdeed { WrongAck, OtherSender, Close, Reset };

// Names for SCOPED_TRACE. The final return is reached only by a value outside the four
// enumerators.
const char* MisdeedName(Misdeed m) {
  switch (m) {
    case Misdeed::WrongAck: return "wrong acknowledgement code";
    case Misdeed::OtherSender: return "acknowledgement from another host";
    case Misdeed::Close: return "connection closed";
    case Misdeed::Reset: return "connection reset";
  }
  return "?";
}

// Binds a new socket of `type` to an address and port given in host order; htonl and htons convert
// them. Port 0 lets the kernel pick one. On a failed bind the socket is closed and -1 returned.
// SO_REUSEADDR lets each case's fresh fake bind the same fixed port again soon after the previous
// case's sockets closed.
int BoundSocket(int type, uint32_t address, uint16_t port) {
  const int s = socket(AF_INET, type, 0);
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// A boot loader that answers over one transport, and misbehaves when block
// number `atBlock` (from 0) comes.
class FakeBootLoader {
 public:
  // All three sockets are opened before any thread starts. The test checks Ready() first, so a
  // port that cannot be bound fails the case at once rather than leaving the wizard to time out.
  FakeBootLoader(bool viaUdp, Misdeed misdeed, int atBlock)
      : viaUdp_(viaUdp), misdeed_(misdeed), atBlock_(atBlock) {
    udp_ = BoundSocket(SOCK_DGRAM, kBootAddress, kBootPort);
    other_ = BoundSocket(SOCK_DGRAM, kOtherHost, 0);
    listener_ = BoundSocket(SOCK_STREAM, kBootAddress, kBootPort);
    // A backlog of two is plenty: Run serves one connection at a time.
    if (listener_ >= 0 && listen(listener_, 2) != 0) {
      close(listener_);
      listener_ = -1;
    }
    // The thread uses `this` and every socket, so it starts only once all of them are set.
    if (Ready()) thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set and the thread joined before any socket is closed, so Run never polls or reads a
  // descriptor already closed. Run checks stop_ after each poll of at most 20 ms, which bounds the
  // wait in join.
  ~FakeBootLoader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // connection_ is already -1 after a Close or Reset, or when TCP was never used.
    for (int s : {udp_, other_, listener_, connection_}) {
      if (s >= 0) close(s);
    }
  }
  // Copying would share the sockets and the thread that captured the original `this`.
  FakeBootLoader(const FakeBootLoader&) = delete;
  FakeBootLoader& operator=(const FakeBootLoader&) = delete;

  // connection_ is left out: it exists only once the wizard connects over TCP.
  bool Ready() const { return udp_ >= 0 && other_ >= 0 && listener_ >= 0; }

  // Codes of the requests taken, in order.
  Bytes Codes() {
    // Handle appends on the serving thread while the test reads on its own, so a copy is taken
    // under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return codes_;
  }

 private:
  // Request lengths over TCP, code included.
  static size_t TcpLength(uint8_t code) {
    // TCP carries no framing of its own, so TakeStream cuts the stream by these lengths. A block
    // request is the code, a 4-byte offset, then kBootBlockSize data bytes. An unknown code gives
    // 0, and TakeStream then discards what it has buffered.
    switch (code) {
      case kBootDiscoverCode: return 1;
      case kBootLengthCode: return 5;
      case kBootBlockCode: return 1 + 4 + kBootBlockSize;
      case kBootStartCode: return 1;
      default: return 0;
    }
  }

  // Runs on the fake's own thread. Only the first two poll entries are passed until a connection
  // exists, so the third, with its -1 descriptor, is left out.
  void Run() {
    while (!stop_) {
      pollfd fds[3] = {{udp_, POLLIN, 0}, {listener_, POLLIN, 0}, {connection_, POLLIN, 0}};
      // A timeout or an interrupted poll loops back to check stop_.
      if (poll(fds, connection_ >= 0 ? 3 : 2, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) TakeDatagram();
      // A new connection replaces any earlier one and drops its half-read bytes, so a request is
      // never joined across two connections.
      if (fds[1].revents & POLLIN) {
        const int accepted = accept(listener_, nullptr, nullptr);
        if (connection_ >= 0) close(connection_);  // one transfer at a time
        connection_ = accepted;
        stream_.clear();
      }
      // POLLHUP and POLLERR also lead into TakeStream. There recv returns 0 or less, and that
      // closes the connection.
      if (connection_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) TakeStream();
    }
  }

  // Each datagram is read even in a TCP case, so it does not stay queued, but there it is dropped
  // before Handle sees it. The request code is the byte just after kUdpHeaderSize header bytes.
  // Replies are packed with PackUdpFrame and sent back to the sender's address from the socket
  // Handle picks.
  void TakeDatagram() {
    uint8_t data[600];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const long n =
        recvfrom(udp_, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Too short to hold a code after the header.
    if (!viaUdp_ || n < static_cast<long>(kUdpHeaderSize + 1)) return;
    Handle(data[kUdpHeaderSize], [&](int socket, const Bytes& reply) {
      uint8_t frame[64];
      // reply[0] becomes the frame's code and the rest its payload.
      const size_t length =
          PackUdpFrame(frame, sizeof frame, reply[0], reply.data() + 1, reply.size() - 1);
      sendto(socket, frame, length, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    });
  }

  // Appends what arrived, then takes out every complete request. A partial request stays in
  // stream_ for the next read. A recv of 0 (the peer closed) or an error closes the connection.
  void TakeStream() {
    uint8_t data[600];
    const long n = recv(connection_, data, sizeof data, 0);
    if (n <= 0) {
      close(connection_);
      connection_ = -1;
      return;
    }
    // In a UDP case, TCP bytes are read and dropped, so only the case's transport answers.
    if (viaUdp_) return;
    stream_.insert(stream_.end(), data, data + n);
    // connection_ is checked on every round because Handle may close it in the Close or Reset
    // cases. Requests still buffered then go unanswered.
    while (!stream_.empty() && connection_ >= 0) {
      const size_t length = TcpLength(stream_[0]);
      if (length == 0) {
        stream_.clear();  // not a request: drop it
        return;
      }
      // For example, a length request needs 5 bytes; with 3 buffered, the loop returns and waits
      // for the rest.
      if (stream_.size() < length) return;  // the rest is still on its way
      const uint8_t code = stream_[0];
      // The request leaves the buffer before it is answered, and only its code reaches Handle;
      // offsets and data are not looked at.
      stream_.erase(stream_.begin(), stream_.begin() + static_cast<long>(length));
      Handle(code, [&](int, const Bytes& reply) {
        // MSG_NOSIGNAL keeps a send on a connection the wizard has dropped from raising SIGPIPE
        // and ending the test.
        send(connection_, reply.data(), reply.size(), MSG_NOSIGNAL);
      });
    }
  }

  // Answers one request; `reply` sends its bytes (code first) from a socket.
  template <class Reply>
  void Handle(uint8_t code, Reply reply) {
    {
      // The code is recorded before any answer, so Codes() also lists a block that meets the
      // misdeed and the start command, which gets no reply.
      std::lock_guard<std::mutex> lock(mutex_);
      codes_.push_back(code);
    }
    switch (code) {
      case kBootDiscoverCode:
        // The same fixed record answers discovery over either transport. The TCP reply lambda
        // ignores its socket argument.
        reply(udp_, Bytes{kBootInfoCode, 4, 1, 1, 4, 2, 1, 0, 0x00, 0x50, 0xC2, 0x12, 0x34, 0x56});
        return;
      case kBootLengthCode: reply(udp_, Bytes{kBootLengthAck}); return;
      case kBootBlockCode:
        // blocks_ counts block requests from 0 in arrival order, so atBlock_ 2 strikes the third
        // block whatever its offset. Later blocks are answered normally.
        if (blocks_++ == atBlock_) {
          Misbehave(reply);
        } else {
          reply(udp_, Bytes{kBootBlockAck});
        }
        return;
      default: return;  // the start command has no answer
    }
  }

  template <class Reply>
  void Misbehave(Reply reply) {
    // WrongAck and OtherSender still send a reply. Close and Reset send nothing and end the TCP
    // connection instead.
    switch (misdeed_) {
      case Misdeed::WrongAck:  // an acknowledgement, but of the length
        reply(udp_, Bytes{kBootLengthAck});
        return;
      case Misdeed::OtherSender: reply(other_, Bytes{kBootBlockAck}); return;
      case Misdeed::Reset: {
        // A linger of on with zero seconds makes close() abort the connection with a reset instead
        // of the normal orderly shutdown.
        const linger abort = {1, 0};  // closing now sends a reset
        setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(connection_);
        connection_ = -1;
        return;
      }
      // A plain close: the wizard reads end of stream.
      case Misdeed::Close:
        close(connection_);
        connection_ = -1;
        return;
    }
  }

  const bool viaUdp_;
  const Misdeed misdeed_;
  const int atBlock_;
  // -1 marks a socket that is not open. connection_ is used only on the serving thread once the
  // thread has started.
  int udp_ = -1, other_ = -1, listener_ = -1, connection_ = -1;
  // Touched only by the serving thread, so it needs no lock, unlike codes_, which the test reads.
  int blocks_ = 0;
  // TCP bytes received that do not yet make a whole request.
  Bytes stream_;
  std::mutex mutex_;
  Bytes codes_;
  // Atomic because the destructor sets it on the test thread while Run reads it on the serving
  // thread.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives false when tail is longer than text, so compare is never handed a start before 0.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each case takes a fresh wizard to the transfer page. It then calls TransferStep by hand in place
// of the timer, so each call sends one block and the fault falls on a known call.
TEST(TransferFaults, EachAbortsOnTheNextTickWithNothingClaimedAndNoStart) {
  struct Case {
    bool viaUdp;
    Misdeed misdeed;
  } cases[] = {
      {true, Misdeed::WrongAck}, {false, Misdeed::WrongAck}, {true, Misdeed::OtherSender},
      {false, Misdeed::Close},   {false, Misdeed::Reset},
  };
  test::ScratchFolder folder;
  // 1000 bytes make blocks at offsets 0, 256, 512 and 768, as the asserts below bear out. The
  // misdeed at block index 2 strikes the one at 512.
  const std::string path = folder.Write("fw.ox5", test::Pattern(1000));  // four blocks
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.viaUdp ? "udp, " : "tcp, ") + MisdeedName(c.misdeed));
    // Built anew in every case so each case has fresh sockets on the same port. It is destroyed at
    // the end of the iteration, after the wizard.
    FakeBootLoader bootLoader(c.viaUdp, c.misdeed, 2);
    ASSERT_TRUE(bootLoader.Ready()) << "cannot serve on 127.0.11.8";
    auto* wizard = new CUploadWizardFrame(nullptr, kBootAddress, kBootPort);
    wizard->Link().SetTiming(250, 20);
    wizard->Show();
    // The third click runs discovery. The fake answers it only over the case's transport, which
    // the next two asserts confirm.
    for (int page = 0; page < 3; ++page) test::Click(wizard->NextButton());  // to discovery
    ASSERT_EQ(wizard->WizardStep(), kStepFile);
    ASSERT_EQ(wizard->Link().ViaUdp(), c.viaUdp);
    wxTEST_DIALOG(test::Click(wizard->NextButton()), wxExpectModal<wxFileDialog>(path));
    ASSERT_EQ(wizard->WizardStep(), kStepTransfer);

    // Two calls send the blocks at 0 and 256, and both are acknowledged.
    wizard->TransferStep();
    wizard->TransferStep();
    ASSERT_EQ(wizard->Image().nextOffset, 512) << "the first two blocks are acknowledged";
    wizard->TransferStep();  // the third block meets the fault
    const std::string afterFault(wizard->TextArea()->GetValue().utf8_str());
    EXPECT_TRUE(EndsWith(afterFault, "Transferring block #512\n")) << afterFault;
    EXPECT_EQ(wizard->Image().nextOffset, 512) << "the failed block is not counted";
    // The fault closes the link within the failing call, one call before the abort message
    // appears.
    EXPECT_FALSE(wizard->Link().TransferOpen());

    const WizardMessage aborted = TransferAbortedMessage();
    // The abort message comes on the call after the fault. wxTEST_DIALOG answers it and checks its
    // text, caption and icon.
    wxTEST_DIALOG(wizard->TransferStep(),
                  ExpectMessage(aborted.text, aborted.caption, aborted.icon));
    EXPECT_EQ(wizard->WizardStep(), kStepWelcome);
    // A call after the abort must send nothing and add no text.
    wizard->TransferStep();  // nothing more is sent
    EXPECT_EQ(std::string(wizard->TextArea()->GetValue().utf8_str()), afterFault)
        << "nothing claimed after the fault";
    // Pumping for 100 ms lets any stray start command reach the fake before Codes() is read.
    test::Pump(100);  // a start command would have arrived by now
    // Only one discovery code is expected, because a datagram in a TCP case never reaches Handle.
    // The fourth block and the start command must never arrive.
    const Bytes expected = {kBootDiscoverCode, kBootLengthCode, kBootBlockCode, kBootBlockCode,
                            kBootBlockCode};
    EXPECT_EQ(bootLoader.Codes(), expected);
    wizard->Destroy();
    // Lets wx carry out the deferred Destroy before the next case builds its own wizard.
    test::Pump(5);
  }
}

}  // namespace
