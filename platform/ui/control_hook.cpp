/*
 * Keeps a process-wide table from a control's address to its hooks and runs them when the control
 * reports an event. Hooks are stored oldest first, so the dispatcher walks the list backwards to
 * let the newest decide. Owners are watched rather than held: removal, query and dispatch prune
 * the entries whose owner has gone, and ForgetControlHooks drops a control's entry as a whole.
 */
#include "platform/ui/control_hook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/component_watch.h"

namespace vxl::ui {

namespace {

struct Hook {
    TComponent* owner;
    std::shared_ptr<TComponentWatch> ownerAlive;
    TControlHookProc proc;
};

std::map<const TControl*, std::vector<Hook>>& Hooks()
{
    static std::map<const TControl*, std::vector<Hook>> hooks;
    return hooks;
}

// A hook added without an owner has no watch and stays until it is removed with a null owner or
// its control is forgotten.
void DropDeadHooks(std::vector<Hook>& list)
{
    std::erase_if(list, [](const Hook& h) { return h.owner && !h.ownerAlive->Alive(); });
}

}  // namespace

void AddControlHook(TControl* control, TComponent* owner, TControlHookProc hook)
{
    if (!control || !hook) return;
    Hooks()[control].push_back(
        Hook{owner, owner ? std::make_shared<TComponentWatch>(owner) : nullptr, std::move(hook)});
}

void RemoveControlHook(TControl* control, TComponent* owner)
{
    const auto it = Hooks().find(control);
    if (it == Hooks().end()) return;
    std::erase_if(it->second, [owner](const Hook& h) { return h.owner == owner; });
    DropDeadHooks(it->second);
    if (it->second.empty()) Hooks().erase(it);
}

bool HasControlHooks(const TControl* control)
{
    const auto it = Hooks().find(control);
    if (it == Hooks().end()) return false;
    DropDeadHooks(it->second);
    return !it->second.empty();
}

bool CallControlHooks(TControl* control, const TControlHookMessage& message)
{
    const auto it = Hooks().find(control);
    if (it == Hooks().end()) return false;
    DropDeadHooks(it->second);
    // A copy: a hook may add or remove hooks, or free its owner.
    const std::vector<Hook> list = it->second;
    // A hook may free the control itself; the event then counts as swallowed, so the caller does
    // not go on to the control's own handler.
    const TComponentWatch controlAlive(control);
    for (auto h = list.rbegin(); h != list.rend(); ++h) {
        if (!controlAlive.Alive()) return true;
        if (h->owner && !h->ownerAlive->Alive()) continue;
        const TControlHookProc proc = h->proc;
        if (proc(control, message)) return true;
    }
    return false;
}

void ForgetControlHooks(const TControl* control)
{
    Hooks().erase(control);
}

}  // namespace vxl::ui
