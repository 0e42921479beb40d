#pragma once
// The folder tree's edit list as the views around it see it: the local paths chosen for cut,
// paste and delete (the folder tapped last and the files ticked in the grid). Every view that
// shows ticks watches it, so that what is ticked on screen is what the list holds.

#include <functional>
#include <set>
#include <string>

class EditListHolder {
public:
    virtual ~EditListHolder() = default;
    virtual void addToEditlist(const std::string& path) = 0;
    virtual void removeFromEditlist(const std::string& path) = 0;
    virtual bool editListContains(const std::string& path) const = 0;

protected:
    // Tells every watcher which paths entered or left the list. A holder calls it after each
    // change of its list.
    void announceChange(const std::set<std::string>& touched) const;
};

// Hears of every change of any holder's list while it lives; main thread only.
class EditListWatcher {
public:
    using Handler = std::function<void(const EditListHolder& holder, const std::set<std::string>& touched)>;
    explicit EditListWatcher(Handler changed);
    ~EditListWatcher();
    EditListWatcher(const EditListWatcher&) = delete;
    EditListWatcher& operator=(const EditListWatcher&) = delete;

private:
    friend class EditListHolder;
    Handler changed_;
};
