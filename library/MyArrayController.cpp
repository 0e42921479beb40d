/*
 * Filters a list of assets and sorts what remains, leaving the caller's list as it was.
 * arrangeObjects copies the pointers that pass the predicate and gives them to sort_assets, which
 * computes the comparison keys of the items, sorts by them and writes the pointers back. Each
 * descriptor names a key and a direction, and a later one only breaks the ties of those before it.
 */
#include "library/MyArrayController.h"

#include "library/ImageAsset.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace {

std::string keyValue(const Asset& asset, const std::string& key)
{
    if (key == "name")
        return asset.name();
    if (key == "filename")
        return asset.filename();
    if (key == "path")
        return asset.path();
    // An unknown key gives all items the same empty text, so its descriptor decides nothing.
    return {};
}

std::string caseFolded(const std::string& s)
{
    // g_utf8_casefold needs valid UTF-8; other bytes only get their ASCII letters lowered. Either
    // result must be released with g_free.
    gchar* folded = g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)
        ? g_utf8_casefold(s.data(), static_cast<gssize>(s.size()))
        : g_ascii_strdown(s.data(), static_cast<gssize>(s.size()));
    std::string out(folded);
    g_free(folded);
    return out;
}

} // namespace

void sort_assets(std::vector<std::shared_ptr<ImageAsset>>& assets, const std::vector<SortDescriptor>& descriptors)
{
    if (descriptors.empty() || assets.size() < 2)
        return;
    // Each item's keys are made once: folding case on every comparison stalls a large folder.
    struct Keyed {
        std::vector<std::string> keys;
        std::shared_ptr<ImageAsset> asset;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(assets.size());
    for (auto& asset : assets) {
        // The pointer moves out of assets here and returns in the last loop; in between, the
        // vector holds null pointers.
        Keyed k { {}, std::move(asset) };
        for (const auto& descriptor : descriptors) {
            std::string key = keyValue(*k.asset, descriptor.key);
            k.keys.push_back(
                descriptor.comparison == SortDescriptor::Comparison::caseInsensitive ? caseFolded(key) : key);
        }
        keyed.push_back(std::move(k));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        for (std::size_t i = 0; i < descriptors.size(); ++i)
            if (int order = a.keys[i].compare(b.keys[i]))
                return descriptors[i].ascending ? order < 0 : order > 0;
        return false;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        assets[i] = std::move(keyed[i].asset);
}

std::vector<std::shared_ptr<ImageAsset>> MyArrayController::arrangeObjects(
    const std::vector<std::shared_ptr<ImageAsset>>& objects) const
{
    std::vector<std::shared_ptr<ImageAsset>> arranged;
    arranged.reserve(objects.size());
    for (const auto& object : objects)
        if (!filterPredicate_ || filterPredicate_(*object))
            arranged.push_back(object);
    sort_assets(arranged, sortDescriptors_);
    return arranged;
}
