#pragma once
// A container and a bundle in a temporary folder, with the path table filled from them, as
// start-up leaves them. Each test case runs in its own process, so it sets up its own.

#include "platform/foundation/Container.h"
#include "shell/PathTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace shelltest {

class ShellTestHome {
public:
    // `home` and `bundle` are absolute; empty ones get folders inside the temporary folder.
    // The main bundle is chosen by the first look-up of the process, so this comes first.
    explicit ShellTestHome(std::string home = "", std::string bundle = "")
        : home_(home.empty() ? temp_ / "home" : std::move(home))
        , bundle_(bundle.empty() ? temp_ / "bundle" : std::move(bundle))
    {
        std::filesystem::create_directories(bundle_);
        setenv("ZV_BUNDLE_DIR", bundle_.c_str(), 1);
        foundation::Container::initializeWithHome(home_);
    }

    // Start-up's share: fill the table and create the layout.
    void start()
    {
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
    }

    const std::string& temp() const { return temp_.path(); }
    const std::string& home() const { return home_; }
    const std::string& bundle() const { return bundle_; }
    // The home as the container spells it: without trailing slashes.
    std::string cleanHome() const
    {
        std::string clean = home_;
        while (clean.size() > 1 && clean.back() == '/')
            clean.pop_back();
        return clean;
    }
    std::string documents() const { return cleanHome() + "/Documents"; }
    std::string caches() const { return cleanHome() + "/Library/Caches"; }

private:
    testsupport::TempDir temp_;
    std::string home_;
    std::string bundle_;
};

} // namespace shelltest
