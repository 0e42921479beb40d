/*
 * Keeps passwords in memory as two lists and hands each change to a subclass to keep, in a
 * property list file or in memory alone. A change works on the lists under the store's mutex, then
 * persists; if that fails, a copy taken beforehand is put back and the caller gets IOError. The
 * file store reads its items once, when it is opened, and sets an unreadable file aside. The
 * bottom part picks the store: the desktop's keyring when it can be opened, after moving the
 * file's items into it, otherwise the file. One shared instance is built on first use under its
 * own mutex.
 */
#include "platform/security/Keychain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"

#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace security {

namespace {

constexpr unsigned keychainFileMode = 0600;
// A folder needs the execute bit for its owner to enter it, so the file's mode would not do here.
constexpr mode_t keychainFolderMode = 0700;

// The key reuses the query type, but here its fields are plain stored values.
struct GenericItem {
    GenericPasswordQuery key;
    std::string secret;
    std::string label;
};

struct InternetItem {
    InternetPasswordQuery key;
    std::string secret;
    std::string label;
};

// Whether a stored key answers a query (an empty or zero port, protocol or path of the query
// matches anything; the account is compared as it is).
bool matches(const GenericPasswordQuery& item, const GenericPasswordQuery& query)
{
    return item.service == query.service && item.account == query.account;
}

bool matches(const InternetPasswordQuery& item, const InternetPasswordQuery& query)
{
    return item.server == query.server && item.account == query.account && (query.port == 0 || item.port == query.port)
        && (query.protocol.empty() || item.protocol == query.protocol)
        && (query.path.empty() || item.path == query.path);
}

// Two items with the same full key cannot both be stored.
bool sameKey(const GenericPasswordQuery& a, const GenericPasswordQuery& b)
{
    return a.service == b.service && a.account == b.account;
}

// Unlike matches(), an open field is compared as a value here. Items on port 0 and port 21 with
// the rest equal are two keys and can both be stored, though a query with port 0 answers both.
bool sameKey(const InternetPasswordQuery& a, const InternetPasswordQuery& b)
{
    return a.server == b.server && a.account == b.account && a.port == b.port && a.protocol == b.protocol
        && a.path == b.path;
}

foundation::Value secretValue(const std::string& secret)
{
    // Kept as data: a secret may hold bytes that a plist string cannot.
    return foundation::Value(foundation::Data(secret.begin(), secret.end()));
}

// Reads back what secretValue() wrote, and also accepts a secret that is in the plist as something
// other than data, by its string value.
std::string secretOf(const foundation::Value& value)
{
    if (const auto* data = value.data())
        return std::string(data->begin(), data->end());
    return value.stringValue();
}

// The items of one store; subclasses decide where a change is kept. A change that cannot be
// kept is undone, so the store never claims what it could not save.
class StoreKeychain : public Keychain {
public:
    KeychainStatus addGenericPassword(
        const GenericPasswordQuery& item, const std::string& secret, const std::string& label) override
    {
        std::lock_guard lock(mutex_);
        for (const auto& existing : generic_)
            if (sameKey(existing.key, item))
                return KeychainStatus::DuplicateItem;
        // The copy has to be taken before the push, since keep() restores the whole list from it.
        auto before = generic_;
        generic_.push_back({ item, secret, label });
        return keep(generic_, std::move(before));
    }

    std::optional<KeychainItem> findGenericPassword(const GenericPasswordQuery& query) const override
    {
        std::lock_guard lock(mutex_);
        for (const auto& item : generic_)
            if (matches(item.key, query))
                return KeychainItem { item.label, item.key.account, item.secret };
        return std::nullopt;
    }

    KeychainStatus updateGenericPassword(const GenericPasswordQuery& query, const std::string& secret) override
    {
        std::lock_guard lock(mutex_);
        return change(generic_, query, [&](GenericItem& item) { item.secret = secret; });
    }

    KeychainStatus deleteGenericPassword(const GenericPasswordQuery& query) override
    {
        std::lock_guard lock(mutex_);
        return remove(generic_, query);
    }

    KeychainStatus addInternetPassword(
        const InternetPasswordQuery& item, const std::string& secret, const std::string& label) override
    {
        std::lock_guard lock(mutex_);
        for (const auto& existing : internet_)
            if (sameKey(existing.key, item))
                return KeychainStatus::DuplicateItem;
        auto before = internet_;
        internet_.push_back({ item, secret, label });
        return keep(internet_, std::move(before));
    }

    std::optional<KeychainItem> findInternetPassword(const InternetPasswordQuery& query) const override
    {
        // The first match in stored order wins. With items saved on port 21 and then on port 445,
        // a query with port 0 gives the secret of port 21.
        std::lock_guard lock(mutex_);
        for (const auto& item : internet_)
            if (matches(item.key, query))
                return KeychainItem { item.label, item.key.account, item.secret };
        return std::nullopt;
    }

    KeychainStatus updateInternetPassword(const InternetPasswordQuery& query, const std::string& secret) override
    {
        std::lock_guard lock(mutex_);
        // A query with open fields can match several items, and each of them gets the new secret.
        return change(internet_, query, [&](InternetItem& item) { item.secret = secret; });
    }

    KeychainStatus deleteInternetPassword(const InternetPasswordQuery& query) override
    {
        std::lock_guard lock(mutex_);
        return remove(internet_, query);
    }

    KeychainStatus replaceInternetPassword(const InternetPasswordQuery& replacing, const InternetPasswordQuery& item,
        const std::string& secret, const std::string& label) override
    {
        std::lock_guard lock(mutex_);
        auto before = internet_;
        // Both tests are needed, as the new key need not answer `replacing`. When an item of
        // account "guest" is replaced by one of account "ann" and "ann" is already stored, the
        // first test drops the guest item and the second the old "ann"; without the second, two
        // items would share one full key.
        std::erase_if(internet_, [&](const InternetItem& existing) {
            return matches(existing.key, replacing) || sameKey(existing.key, item);
        });
        internet_.push_back({ item, secret, label });
        // Removal and addition are persisted together, so a failed write brings back the removed
        // items too.
        return keep(internet_, std::move(before));
    }

    // Adds every item to `target` and drops from this store those that `target` now holds
    // (or already held: its own item is the newer one).
    void moveItemsInto(Keychain& target)
    {
        // Held while `target` takes its own lock, so `target` must be a different store from this
        // one.
        std::lock_guard lock(mutex_);
        auto moved = [](KeychainStatus status) {
            return status == KeychainStatus::Success || status == KeychainStatus::DuplicateItem;
        };
        size_t before = generic_.size() + internet_.size();
        // The predicate does the adding: each item is offered to `target` once and stays here when
        // the answer is anything but Success or DuplicateItem.
        std::erase_if(generic_, [&](const GenericItem& item) {
            return moved(target.addGenericPassword(item.key, item.secret, item.label));
        });
        std::erase_if(internet_, [&](const InternetItem& item) {
            return moved(target.addInternetPassword(item.key, item.secret, item.label));
        });
        size_t left = generic_.size() + internet_.size();
        // Nothing has left the lists, so the file needs no rewrite. This also covers a store that
        // was empty from the start.
        if (left == before)
            return;
        // With 5 items before and 1 left, this reports 4 as moved and the next message reports 1
        // as staying.
        foundation::NSLog("Moved %zu saved passwords into the keyring", before - left);
        if (left > 0)
            foundation::NSLog("%zu saved passwords stay in the keychain file until the keyring takes them", left);
        // The lists are not restored on failure, because `target` already holds the moved items.
        // The file then still has them, and a later move drops them as duplicates if `target`
        // holds them still.
        if (!persist())
            foundation::NSLog("The keychain file still holds the passwords moved into the keyring");
    }

protected:
    // Keeps the current items; false when they could not be kept. Called with mutex_ held.
    virtual bool persist() = 0;

    // Takes no lock itself; persist() calls it with mutex_ already held. The names written here
    // are the ones decode() looks up, so both must change together.
    foundation::Value encode() const
    {
        foundation::Array generic;
        for (const auto& item : generic_)
            generic.push_back(foundation::Dictionary {
                { "service", item.key.service },
                { "account", item.key.account },
                { "label", item.label },
                { "secret", secretValue(item.secret) },
            });
        foundation::Array internet;
        for (const auto& item : internet_)
            internet.push_back(foundation::Dictionary {
                { "server", item.key.server },
                { "account", item.key.account },
                { "port", item.key.port },
                { "protocol", item.key.protocol },
                { "path", item.key.path },
                { "label", item.label },
                { "secret", secretValue(item.secret) },
            });
        return foundation::Dictionary { { "generic", std::move(generic) }, { "internet", std::move(internet) } };
    }

    // Appends to the lists without clearing them or locking, which suits its one use in a
    // constructor, before another thread can see the store. A section that is not an array adds no
    // items.
    void decode(const foundation::Value& root)
    {
        if (const auto* items = root["generic"].array())
            for (const auto& item : *items)
                generic_.push_back({ { item["service"].stringValue(), item["account"].stringValue() },
                    secretOf(item["secret"]), item["label"].stringValue() });
        if (const auto* items = root["internet"].array())
            for (const auto& item : *items)
                internet_.push_back({ { item["server"].stringValue(), item["account"].stringValue(),
                                          static_cast<int>(item["port"].integerValue()), item["protocol"].stringValue(),
                                          item["path"].stringValue() },
                    secretOf(item["secret"]), item["label"].stringValue() });
    }

    // Mutable so that the const find methods can lock it. It is not recursive, so keep(),
    // change(), remove() and persist() rely on the caller's lock and must not take it again.
    mutable std::mutex mutex_; // guards generic_ and internet_ and the store behind them

private:
    // Keeps the items as they now are, or puts back `before` when they cannot be kept.
    template <typename Items> KeychainStatus keep(Items& items, Items before)
    {
        // persist() writes the member lists and not the argument, so `items` must be one of those
        // members, already changed in place.
        if (persist())
            return KeychainStatus::Success;
        items = std::move(before);
        return KeychainStatus::IOError;
    }

    // Edits each matching item in place and persists once for all of them, so a failed write
    // undoes the whole set.
    template <typename Items, typename Query, typename Edit>
    KeychainStatus change(Items& items, const Query& query, Edit edit)
    {
        Items before = items;
        bool found = false;
        for (auto& item : items)
            if (matches(item.key, query)) {
                edit(item);
                found = true;
            }
        // Returns before keep(), so an update that matches nothing causes no write.
        if (!found)
            return KeychainStatus::ItemNotFound;
        return keep(items, std::move(before));
    }

    template <typename Items, typename Query> KeychainStatus remove(Items& items, const Query& query)
    {
        Items before = items;
        std::erase_if(items, [&](const auto& item) { return matches(item.key, query); });
        // An unchanged size means that nothing matched, and the store is not written.
        if (items.size() == before.size())
            return KeychainStatus::ItemNotFound;
        return keep(items, std::move(before));
    }

    std::vector<GenericItem> generic_;
    std::vector<InternetItem> internet_;
};

// Its items live only in the inherited lists. With failWrites each addition is rolled back, so the
// store stays empty and an update or delete gives ItemNotFound before it reaches persist().
class MemoryKeychain final : public StoreKeychain {
public:
    explicit MemoryKeychain(bool failWrites)
        : failWrites_(failWrites)
    {
    }

protected:
    bool persist() override { return !failWrites_; }

private:
    bool failWrites_;
};

class FileKeychain final : public StoreKeychain {
public:
    explicit FileKeychain(std::string path)
        : path_(std::move(path))
    {
        auto& fm = foundation::FileManager::defaultManager();
        // With no file the store starts empty, and nothing is created on disk until the first
        // change is persisted.
        if (!fm.attributesOfItemAtPath(path_))
            return;
        auto root = foundation::PropertyList::readFile(path_);
        // A plist that parses but has no dictionary at its root counts as unreadable too, and goes
        // the way of setAside().
        if (root && root->dictionary()) {
            decode(*root);
            return;
        }
        setAside();
    }

protected:
    bool persist() override
    {
        // Refusing here makes keep() undo the change and return IOError, so the file that could
        // not be moved is not overwritten.
        if (readOnly_) {
            foundation::NSLog("The keychain file stays as it was found; nothing is stored");
            return false;
        }
        std::string folder = foundation::stringByDeletingLastPathComponent(path_);
        // A path without a folder part gives an empty string; there is then no folder to create or
        // restrict.
        if (!folder.empty()) {
            foundation::FileError error;
            if (!foundation::FileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) {
                foundation::NSLog("Cannot create the keychain folder: %s", error.reason.c_str());
                return false;
            }
            // Only the owner may list or enter the folder, whatever made it first.
            if (::chmod(folder.c_str(), keychainFolderMode) != 0) {
                foundation::NSLog("Cannot restrict the keychain folder");
                return false;
            }
        }
        // The whole store is encoded for each change, so the cost of a write grows with the number
        // of items.
        std::string xml = foundation::PropertyList::xmlString(encode());
        if (!foundation::writeFileAtomically(path_, xml, keychainFileMode)) {
            foundation::NSLog("Cannot write the keychain file");
            return false;
        }
        return true;
    }

private:
    // Moves the unreadable file out of the way, so the store starts afresh without losing what
    // someone may still recover from it. A file that cannot be moved is never written over.
    void setAside()
    {
        // The suffix is the current time in seconds, which keeps files set aside at different
        // seconds apart.
        std::string aside = path_ + ".unreadable-" + std::to_string(std::time(nullptr));
        foundation::FileError error;
        bool moved = foundation::FileManager::defaultManager().moveItemAtPath(path_, aside, &error);
        if (moved) {
            foundation::NSLog("The keychain file cannot be read; set aside as %s, starting afresh", aside.c_str());
        } else {
            // Stays set for the life of this object; only opening the store again tries the file
            // afresh.
            readOnly_ = true;
            // The notification must name where the file really is, which is still its old place.
            aside = path_;
            foundation::NSLog(
                "The keychain file cannot be read nor set aside (%s); it is left as it is", error.description.c_str());
        }
        // Runs inside the constructor, so when shared() is opening the store, sharedMutex() is
        // still held at this point.
        foundation::NotificationCenter::defaultCenter().postNotification(
            KeychainSetAsideNotification, nullptr, foundation::Dictionary { { "path", aside }, { "kept", !moved } });
    }

    std::string path_;
    bool readOnly_ = false;
};

// A function-local static is built on first use, and in a thread-safe way, so the shared store can
// be used during the start-up of other static objects.
std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by sharedMutex().
std::unique_ptr<Keychain>& sharedKeychain()
{
    static std::unique_ptr<Keychain> keychain;
    return keychain;
}

} // namespace

Keychain& Keychain::shared()
{
    // Held through the creation as well, so two threads arriving at once cannot open two stores on
    // one file.
    std::lock_guard lock(sharedMutex());
    auto& keychain = sharedKeychain();
    if (!keychain)
        keychain = makeDesktopKeychain(foundation::Container::libraryDirectory() + "/Keychains/keychain.plist");
    // The reference outlives the lock, but not a later setShared(), which destroys the store it
    // points to.
    return *keychain;
}

// Passing null drops the current store, and the next shared() opens the desktop one again.
void Keychain::setShared(std::unique_ptr<Keychain> keychain)
{
    std::lock_guard lock(sharedMutex());
    sharedKeychain() = std::move(keychain);
}

std::unique_ptr<Keychain> Keychain::makeFileKeychain(const std::string& path)
{
    return std::make_unique<FileKeychain>(path);
}

std::unique_ptr<Keychain> Keychain::makeDesktopKeychain(const std::string& path)
{
    auto keyring = makeSecretServiceKeychain();
    if (!keyring)
        return makeFileKeychain(path);
    // The file store is a temporary that is gone after this statement. An unreadable file is set
    // aside by its constructor, which leaves no items to move; items the keyring refuses stay in
    // the file for the next opening.
    if (foundation::FileManager::defaultManager().attributesOfItemAtPath(path))
        FileKeychain(path).moveItemsInto(*keyring);
    return keyring;
}

std::unique_ptr<Keychain> Keychain::makeMemoryKeychain(bool failWrites)
{
    return std::make_unique<MemoryKeychain>(failWrites);
}

} // namespace security
