#pragma once
// TOvcTimerPool: any number of timed triggers run from one timer.
//
// Each trigger has a handle, an interval in milliseconds (at least 55 when
// added), an enabled flag, an optional event of its own and a running
// elapsed time. The pool picks one timer period that suits every enabled
// trigger (the largest value found by stepping down from the shortest
// interval that divides every interval, never below 55 ms) and at each tick
// fires each trigger whose interval has run out, up to 27 ms early. One-time
// triggers fire once and are removed. Times are read from the program's
// monotonic millisecond clock.
//
// Every operation on a handle except Remove raises EInvalidTriggerHandle
// for a handle the pool does not hold.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "controls/entry/component_bases.h"
#include "platform/ui/timers.h"

namespace vxl {

using TTriggerEvent =
    std::function<void(ui::TComponent* Sender, int Handle, std::uint32_t Interval, int ElapsedTime)>;

// Whether two events run the same handler code, whatever object or values
// they carry: the same lambda expression (the same callable type), or the
// same plain function.
bool SameTriggerCode(const TTriggerEvent& A, const TTriggerEvent& B);

// A binder's type does not tell which method it runs (every method of a
// class with the same parameters binds to one type), so the pool refuses
// binders where it is given an event: pass a lambda that calls the method.
template <class F>
concept TriggerBinder = std::is_bind_expression_v<std::remove_cvref_t<F>>;

class TOvcTimerPool : public TOvcComponent {
public:
    explicit TOvcTimerPool(ui::TComponent* AOwner);
    ~TOvcTimerPool() override;

    // An enabled recurring trigger; returns its handle.
    int Add(TTriggerEvent OnTrigger, std::uint32_t Interval);
    // A trigger that fires once and is then removed.
    int AddOneTime(TTriggerEvent OnTrigger, std::uint32_t Interval);
    // Removes the first trigger whose event runs the same code (when an event
    // is given), then adds a one-time trigger.
    int AddOneShot(TTriggerEvent OnTrigger, std::uint32_t Interval);
    template <TriggerBinder F>
    int Add(F&&, std::uint32_t) = delete;
    template <TriggerBinder F>
    int AddOneTime(F&&, std::uint32_t) = delete;
    template <TriggerBinder F>
    int AddOneShot(F&&, std::uint32_t) = delete;
    // An unknown handle is ignored.
    void Remove(int Handle);
    void RemoveAll();
    // The elapsed time starts again from 0.
    void ResetElapsedTime(int Handle);
    // Milliseconds since the trigger was added or last reset, held at
    // 2147483647.
    int GetElapsedTriggerTime(int Handle);
    int GetElapsedTriggerTimeSec(int Handle) { return GetElapsedTriggerTime(Handle) / 1000; }
    bool GetTriggerEnabled(int Handle) const;
    void SetTriggerEnabled(int Handle, bool Value);
    std::uint32_t GetTriggerInterval(int Handle) const;
    // Stored as given (no floor, no re-sorting).
    void SetTriggerInterval(int Handle, std::uint32_t Value);
    TTriggerEvent GetOnTrigger(int Handle) const;
    void SetOnTrigger(int Handle, TTriggerEvent Value);
    template <TriggerBinder F>
    void SetOnTrigger(int, F&&) = delete;
    int TriggerCount() const { return static_cast<int>(tpList.size()); }

    // The period of the pool's timer in milliseconds; 0 when none runs.
    std::uint32_t Interval() const { return tpInterval; }
    // The handles in list order (ascending interval after each Add).
    std::vector<int> Handles() const;

    TTriggerEvent OnAllTriggers;

protected:
    // Processes one tick of the timer.
    virtual void DoTimerTick();
    void PublishProperties(ui::TPropList& list) const override;

private:
    struct TTriggerRecord {
        int Handle = 0;
        std::uint64_t ResetTick = 0;
        std::int32_t Elapsed = 0;
        std::uint32_t Interval = 0;
        std::uint64_t LastTick = 0;
        TTriggerEvent OnTrigger;
        bool Enabled = true;
        bool Recurring = true;
    };

    int NextTriggerHandle() const;
    TTriggerRecord* Find(int Handle) const;
    TTriggerRecord& Require(int Handle) const;
    void RemoveAt(std::size_t Index);
    void RecountEnabled();
    void CalcTimerInterval();
    void SortTriggers();
    void UpdateWindowTimer();

    std::vector<std::unique_ptr<TTriggerRecord>> tpList;
    ui::TTimer* tpTimer = nullptr;
    std::uint32_t tpInterval = 0;
    int tpEnabledCount = 0;
};

}  // namespace vxl
