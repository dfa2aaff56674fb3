// The desktop device.
#include "platform/device/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/log/log.h"

extern char** environ;

namespace platform {

Reachability LocalDevice::InternetReachability() const {
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        if (entry.path().filename() == "lo") continue;
        std::ifstream state(entry.path() / "operstate");
        std::string s;
        state >> s;
        if (s == "up") return Reachability::ViaLocalNetwork;
    }
    return Reachability::NotReachable;
}

void LocalDevice::OpenLink(const std::string& url) {
    // The link is one argument of the opener, never part of a command line a shell reads.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Log::Write("cannot open the link: no desktop opener");
        return;
    }
    openers_.push_back(pid);
    ReapOpeners();
}

void LocalDevice::ReapOpeners() {
    std::erase_if(openers_, [](int pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;  // ended (or not ours any more)
    });
}

LocalDevice::~LocalDevice() {
    ReapOpeners();
}

}  // namespace platform
