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
    return {};
}

std::string caseFolded(const std::string& s)
{
    gchar* folded = g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)
        ? g_utf8_casefold(s.data(), static_cast<gssize>(s.size()))
        : g_ascii_strdown(s.data(), static_cast<gssize>(s.size()));
    std::string out(folded);
    g_free(folded);
    return out;
}

} // namespace

int compare_assets(const Asset& a, const Asset& b, const SortDescriptor& descriptor)
{
    std::string x = keyValue(a, descriptor.key), y = keyValue(b, descriptor.key);
    if (descriptor.comparison == SortDescriptor::Comparison::caseInsensitive) {
        x = caseFolded(x);
        y = caseFolded(y);
    }
    int order = x.compare(y);
    order = order < 0 ? -1 : order > 0 ? 1 : 0;
    return descriptor.ascending ? order : -order;
}

std::vector<std::shared_ptr<ImageAsset>> MyArrayController::arrangeObjects(
    const std::vector<std::shared_ptr<ImageAsset>>& objects) const
{
    std::vector<std::shared_ptr<ImageAsset>> arranged;
    arranged.reserve(objects.size());
    for (const auto& object : objects)
        if (!filterPredicate_ || filterPredicate_(*object))
            arranged.push_back(object);
    if (!sortDescriptors_.empty())
        std::stable_sort(arranged.begin(), arranged.end(), [this](const auto& a, const auto& b) {
            for (const auto& descriptor : sortDescriptors_)
                if (int order = compare_assets(*a, *b, descriptor))
                    return order < 0;
            return false;
        });
    return arranged;
}
