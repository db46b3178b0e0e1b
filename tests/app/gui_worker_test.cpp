// ui/gui_worker.h: the result comes on the GUI thread, by Take or by
// delivery; a cancel reaches the work; a worker that goes first (its window
// closed) gets nothing delivered.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <wx/thread.h>

#include "tests/support/gui_test.h"
#include "ui/gui_worker.h"

namespace ostrix::test {
namespace {

TEST(GuiWorker, TakeHandsTheResultOverOnceAndOnlyAfterTheEnd) {
  GuiWorker<int> worker;
  std::atomic<bool> go{false};
  ASSERT_TRUE(worker.Start([&](const CancelFlag&) {
    while (!go) std::this_thread::yield();
    return 42;
  }));
  EXPECT_TRUE(worker.Running());
  EXPECT_FALSE(worker.Start([](const CancelFlag&) { return 0; }));  // one at a time
  int result = 0;
  EXPECT_FALSE(worker.Take(result));
  go = true;
  ASSERT_TRUE(PumpUntil([&] { return worker.Take(result); }, 5000));
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(worker.Running());
  EXPECT_FALSE(worker.Take(result));
}

TEST(GuiWorker, CancelReachesTheWorkAndItsResultStillComes) {
  GuiWorker<int> worker;
  worker.Start([](const CancelFlag& cancel) {
    int rounds = 0;
    while (!cancel.Cancelled()) ++rounds, std::this_thread::yield();
    return rounds >= 0 ? 7 : 0;
  });
  worker.Cancel();
  EXPECT_TRUE(worker.Cancelled());
  int result = 0;
  ASSERT_TRUE(PumpUntil([&] { return worker.Take(result); }, 5000));
  EXPECT_EQ(result, 7);
}

TEST(GuiWorker, DeliveryRunsOnTheGuiThread) {
  GuiWorker<int> worker;
  bool onGuiThread = false;
  int delivered = 0;
  worker.Start([](const CancelFlag&) { return 5; },
               [&](int value) {
                 onGuiThread = wxThread::IsMain();
                 delivered = value;
               });
  ASSERT_TRUE(PumpUntil([&] { return delivered != 0; }, 5000));
  EXPECT_EQ(delivered, 5);
  EXPECT_TRUE(onGuiThread);
  EXPECT_FALSE(worker.Running());
}

TEST(GuiWorker, NothingIsDeliveredAfterTheWorkerHasGone) {
  bool delivered = false;
  {
    auto worker = std::make_unique<GuiWorker<int>>();
    worker->Start(
        [](const CancelFlag&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return 1;
        },
        [&](int) { delivered = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the delivery is queued
  }  // the window and its worker go before the queue runs
  Pump(100);
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace ostrix::test
