#pragma once
// What the media list asks of the screen that holds it. The detail screen implements it; the
// list only knows this interface.

#include <string>

class AssetTableViewDelegate {
public:
    virtual ~AssetTableViewDelegate() = default;
    // playVideoList:Row: a playable row was tapped. `path` is the local file or the server
    // item's address; the screen notes the row for next/previous and plays from the start.
    virtual void playVideoListRow(const std::string& path, int row) = 0;
};
