#pragma once

#include <functional>

// Asks whether a newer version of the configurator exists. The answer comes
// later through the callback, so the window never waits on the network; any
// failure is answered as "no newer version".
class VersionCheck
{
public:
    // The longest a check may take, redirections included.
    static constexpr int Default_Time_Limit_Ms = 10000;

    virtual ~VersionCheck() = default;
    virtual void checkForNewerVersion(std::function<void(bool newer)> done) = 0;
};
