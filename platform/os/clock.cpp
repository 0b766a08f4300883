/*
 * Gives milliseconds from the steady clock or, while the manual flag is set, from a manual count
 * that all threads share.
 */
#include "platform/os/clock.h"

#include <atomic>
#include <chrono>

namespace vxl::os {

namespace {

std::atomic<bool> manualInUse{false};
std::atomic<std::uint64_t> manualNow{0};

}  // namespace

std::uint64_t GetTickCount64()
{
    if (manualInUse.load(std::memory_order_acquire)) return manualNow.load(std::memory_order_acquire);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

void UseManualClock(std::uint64_t now)
{
    // The count is stored before the flag, so a reader that sees the flag set here does not get
    // the count from before this call.
    manualNow.store(now, std::memory_order_release);
    manualInUse.store(true, std::memory_order_release);
}

void SetManualClock(std::uint64_t now)
{
    if (!manualInUse.load(std::memory_order_acquire)) return;
    std::uint64_t old = manualNow.load(std::memory_order_acquire);
    // A failed exchange puts the present count into old, so the loop ends once another thread has
    // set the same or a later time.
    while (now > old && !manualNow.compare_exchange_weak(old, now, std::memory_order_acq_rel)) {
    }
}

void UseSystemClock()
{
    manualInUse.store(false, std::memory_order_release);
}

bool ManualClockInUse()
{
    return manualInUse.load(std::memory_order_acquire);
}

}  // namespace vxl::os
