// The keychain in the desktop's keyring, through the Secret Service on the session bus.

#include "platform/security/Keychain.h"

#include "platform/foundation/SystemLog.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace security {

namespace {

// Every item of ours carries "kind" (generic or internet) and the fields of its key; a field a
// query leaves open is left out of the search, which then matches any value of it.
const SecretSchema kSchema = {
    "org.zvplayer.Keychain",
    SECRET_SCHEMA_NONE,
    {
        { "kind", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { "server", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { "port", SECRET_SCHEMA_ATTRIBUTE_INTEGER },
        { "protocol", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { "path", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr const char* kSecretContentType = "application/octet-stream";

using Attributes = std::map<std::string, std::string>;

Attributes genericAttributes(const GenericPasswordQuery& query)
{
    return { { "kind", "generic" }, { "service", query.service }, { "account", query.account } };
}

// `exact` names every field, so that only the item with this very key answers.
Attributes internetAttributes(const InternetPasswordQuery& query, bool exact)
{
    Attributes attributes { { "kind", "internet" }, { "server", query.server }, { "account", query.account } };
    if (exact || query.port != 0)
        attributes["port"] = std::to_string(query.port);
    if (exact || !query.protocol.empty())
        attributes["protocol"] = query.protocol;
    if (exact || !query.path.empty())
        attributes["path"] = query.path;
    return attributes;
}

// The name the keyring shows for an item saved without a label.
std::string visibleLabel(const Attributes& key, const std::string& label)
{
    if (!label.empty())
        return label;
    auto field = [&](const char* name) {
        auto it = key.find(name);
        return it == key.end() ? std::string() : it->second;
    };
    if (field("kind") == "generic")
        return field("service");
    return field("protocol") + "://" + field("server");
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTable = std::unique_ptr<GHashTable, HashTableDeleter>;

HashTable hashTableOf(const Attributes& attributes)
{
    HashTable table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table.get(), g_strdup(name.c_str()), g_strdup(value.c_str()));
    return table;
}

template <typename T> struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Logs a failed call of the service (its message carries no secret) and frees the error.
void logFailure(const char* what, GError* error)
{
    foundation::NSLog("Keyring: cannot %s: %s", what, error ? error->message : "unknown error");
    g_clear_error(&error);
}

// One stored item as found: enough to put it back as it was.
struct FoundItem {
    GObjectPtr<SecretItem> item;
    Attributes key;
    std::string label;
    std::string secret;

    // The keyring keeps no order: the oldest item answers a query first, as in the file. Items
    // of one second are told apart by their paths, which the service hands out in order.
    bool operator<(const FoundItem& other) const
    {
        auto rank = [](const FoundItem& found) {
            std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(found.item.get()));
            return std::tuple(secret_item_get_created(found.item.get()), path.size(), path);
        };
        return rank(*this) < rank(other);
    }
};

// Steps already taken, undone in reverse unless the whole change went through.
class Rollback {
public:
    ~Rollback()
    {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
    }
    void add(std::function<void()> step) { undo_.push_back(std::move(step)); }
    void commit() { undo_.clear(); }

private:
    std::vector<std::function<void()>> undo_;
};

class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(GObjectPtr<SecretService> service)
        : service_(std::move(service))
    {
    }

    KeychainStatus addGenericPassword(
        const GenericPasswordQuery& item, const std::string& secret, const std::string& label) override
    {
        return add(genericAttributes(item), secret, label);
    }

    std::optional<KeychainItem> findGenericPassword(const GenericPasswordQuery& query) const override
    {
        return find(genericAttributes(query), query.account);
    }

    KeychainStatus updateGenericPassword(const GenericPasswordQuery& query, const std::string& secret) override
    {
        return update(genericAttributes(query), secret);
    }

    KeychainStatus deleteGenericPassword(const GenericPasswordQuery& query) override
    {
        return remove(genericAttributes(query));
    }

    KeychainStatus addInternetPassword(
        const InternetPasswordQuery& item, const std::string& secret, const std::string& label) override
    {
        return add(internetAttributes(item, true), secret, label);
    }

    std::optional<KeychainItem> findInternetPassword(const InternetPasswordQuery& query) const override
    {
        return find(internetAttributes(query, false), query.account);
    }

    KeychainStatus updateInternetPassword(const InternetPasswordQuery& query, const std::string& secret) override
    {
        return update(internetAttributes(query, false), secret);
    }

    KeychainStatus deleteInternetPassword(const InternetPasswordQuery& query) override
    {
        return remove(internetAttributes(query, false));
    }

    KeychainStatus replaceInternetPassword(const InternetPasswordQuery& replacing, const InternetPasswordQuery& item,
        const std::string& secret, const std::string& label) override
    {
        std::lock_guard lock(mutex_);
        const Attributes key = internetAttributes(item, true);
        auto previous = search(key);
        auto replaced = search(internetAttributes(replacing, false));
        if (!previous || !replaced)
            return KeychainStatus::IOError;
        // The new secret is stored first (in place of an item with the same key), and the
        // replaced items go only once it is there; any failure puts everything back.
        Rollback rollback;
        if (!store(key, secret, label))
            return KeychainStatus::IOError;
        if (previous->empty())
            rollback.add([this, key] { eraseAll(key); });
        else
            rollback.add([this, old = &previous->front()] { store(old->key, old->secret, old->label); });
        for (auto& found : *replaced) {
            if (found.key == key)
                continue;
            if (!erase(found))
                return KeychainStatus::IOError;
            rollback.add([this, &found] { store(found.key, found.secret, found.label); });
        }
        rollback.commit();
        return KeychainStatus::Success;
    }

private:
    KeychainStatus add(const Attributes& key, const std::string& secret, const std::string& label)
    {
        std::lock_guard lock(mutex_);
        auto existing = search(key);
        if (!existing)
            return KeychainStatus::IOError;
        if (!existing->empty())
            return KeychainStatus::DuplicateItem;
        return store(key, secret, label) ? KeychainStatus::Success : KeychainStatus::IOError;
    }

    std::optional<KeychainItem> find(const Attributes& query, const std::string& account) const
    {
        std::lock_guard lock(mutex_);
        auto found = search(query);
        if (!found || found->empty())
            return std::nullopt;
        return KeychainItem { found->front().label, account, found->front().secret };
    }

    KeychainStatus update(const Attributes& query, const std::string& secret)
    {
        return changeEach(
            query, [&](FoundItem& item) { return setSecret(item, secret); },
            [this](FoundItem& item) { setSecret(item, item.secret); });
    }

    KeychainStatus remove(const Attributes& query)
    {
        return changeEach(
            query, [this](FoundItem& item) { return erase(item); },
            [this](FoundItem& item) { store(item.key, item.secret, item.label); });
    }

    // Takes `step` on every item that answers `query`; when one step fails, the items already
    // changed are put back with `undo`.
    KeychainStatus changeEach(const Attributes& query, const std::function<bool(FoundItem&)>& step,
        const std::function<void(FoundItem&)>& undo)
    {
        std::lock_guard lock(mutex_);
        auto found = search(query);
        if (!found)
            return KeychainStatus::IOError;
        if (found->empty())
            return KeychainStatus::ItemNotFound;
        Rollback rollback;
        for (auto& item : *found) {
            if (!step(item))
                return KeychainStatus::IOError;
            rollback.add([&undo, &item] { undo(item); });
        }
        rollback.commit();
        return KeychainStatus::Success;
    }

    // The items that answer `query` with their secrets, unlocking them if need be; nullopt when
    // the service did not answer.
    std::optional<std::vector<FoundItem>> search(const Attributes& query) const
    {
        GError* error = nullptr;
        auto flags
            = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        GList* items
            = secret_service_search_sync(service_.get(), &kSchema, hashTableOf(query).get(), flags, nullptr, &error);
        if (error) {
            logFailure("search", error);
            return std::nullopt;
        }
        std::vector<FoundItem> found;
        for (GList* node = items; node; node = node->next) {
            FoundItem entry { GObjectPtr<SecretItem>(SECRET_ITEM(node->data)), {}, {}, {} };
            HashTable attributes(secret_item_get_attributes(entry.item.get()));
            GHashTableIter iter;
            gpointer name, value;
            g_hash_table_iter_init(&iter, attributes.get());
            while (g_hash_table_iter_next(&iter, &name, &value))
                if (!g_str_has_prefix(static_cast<const char*>(name), "xdg:"))
                    entry.key[static_cast<const char*>(name)] = static_cast<const char*>(value);
            gchar* label = secret_item_get_label(entry.item.get());
            entry.label = label ? label : "";
            g_free(label);
            if (SecretValue* value = secret_item_get_secret(entry.item.get())) {
                gsize length = 0;
                const gchar* bytes = secret_value_get(value, &length);
                entry.secret.assign(bytes, length);
                secret_value_unref(value);
            }
            found.push_back(std::move(entry));
        }
        g_list_free(items);
        std::sort(found.begin(), found.end());
        return found;
    }

    // Stores an item under `key` in the default keyring, in place of one with the same key.
    bool store(const Attributes& key, const std::string& secret, const std::string& label) const
    {
        GError* error = nullptr;
        SecretValue* value = secret_value_new(secret.data(), gssize(secret.size()), kSecretContentType);
        bool stored = secret_service_store_sync(service_.get(), &kSchema, hashTableOf(key).get(),
            SECRET_COLLECTION_DEFAULT, visibleLabel(key, label).c_str(), value, nullptr, &error);
        secret_value_unref(value);
        if (!stored)
            logFailure("store an item", error);
        return stored;
    }

    bool setSecret(FoundItem& found, const std::string& secret) const
    {
        GError* error = nullptr;
        SecretValue* value = secret_value_new(secret.data(), gssize(secret.size()), kSecretContentType);
        bool set = secret_item_set_secret_sync(found.item.get(), value, nullptr, &error);
        secret_value_unref(value);
        if (!set)
            logFailure("change an item", error);
        return set;
    }

    bool erase(FoundItem& found) const
    {
        GError* error = nullptr;
        bool erased = secret_item_delete_sync(found.item.get(), nullptr, &error);
        if (!erased)
            logFailure("delete an item", error);
        return erased;
    }

    void eraseAll(const Attributes& key) const
    {
        GError* error = nullptr;
        if (!secret_service_clear_sync(service_.get(), &kSchema, hashTableOf(key).get(), nullptr, &error) && error)
            logFailure("delete an item", error);
    }

    GObjectPtr<SecretService> service_;
    mutable std::mutex mutex_; // serialises the changes of several calls (search, then write)
};

} // namespace

std::unique_ptr<Keychain> Keychain::makeSecretServiceKeychain()
{
    GError* error = nullptr;
    // A service of our own (not the process-wide one), so that it goes with this store.
    GObjectPtr<SecretService> service(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) {
        logFailure("reach the Secret Service", error);
        return nullptr;
    }
    // The keyring going away must not end the application, as a lost session bus would.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get())), false);
    // Without a default keyring every write would wait on a prompt to create one.
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!collection) {
        if (error)
            logFailure("find the default keyring", error);
        else
            foundation::NSLog("Keyring: the Secret Service has no default keyring");
        return nullptr;
    }
    return std::make_unique<SecretServiceKeychain>(std::move(service));
}

} // namespace security
