#pragma once

#include <functional>

// Asks whether a newer version of the configurator exists. The answer comes
// later through the callback, so the window never waits on the network; any
// failure is answered as "no newer version".
class VersionCheck
{
public:
    virtual ~VersionCheck() = default;
    virtual void checkForNewerVersion(std::function<void(bool newer)> done) = 0;
};
