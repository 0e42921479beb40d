#include "library/EditListHolder.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<EditListWatcher*>& watchers()
{
    // Never destroyed: a view that outlives the statics still leaves it on the way out.
    static auto* all = new std::vector<EditListWatcher*>;
    return *all;
}

} // namespace

void EditListHolder::announceChange(const std::set<std::string>& touched) const
{
    // A watcher may go while another one redraws.
    const std::vector<EditListWatcher*> now = watchers();
    for (EditListWatcher* watcher : now)
        if (std::find(watchers().begin(), watchers().end(), watcher) != watchers().end())
            watcher->changed_(*this, touched);
}

EditListWatcher::EditListWatcher(Handler changed)
    : changed_(std::move(changed))
{
    watchers().push_back(this);
}

EditListWatcher::~EditListWatcher()
{
    std::erase(watchers(), this);
}
