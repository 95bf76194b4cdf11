#include "stalled_share.h"

#include <windows.h>

#include <cstdlib>

#include "bookmark_files.h"
#include "temp_folder.h"

namespace jex::test {
namespace {

std::string Environment(const char* name) {
    char value[1024] = "";
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : "";
}

constexpr const char* AnsweringSuffix = ".answering";

}  // namespace

TStalledShare::TStalledShare() {
    const std::string share = Environment("JEX_STALLED_SHARE");
    const std::string backing = Environment("JEX_STALLED_SHARE_BACKING");
    stallSeconds_ = std::atof(Environment("JEX_STALL_SECONDS").c_str());
    if (share.empty() || backing.empty()) {
        problem_ = "the stalled share is not mounted: run the tests through scripts/with-wine.sh with tools/stallfs built";
        return;
    }
    if (GetDriveTypeA(share.c_str()) != DRIVE_REMOTE) {
        problem_ = share + " is not a network drive: the prefix lacks scripts/prefix-setup.d/stalled-share.sh";
        return;
    }
    shareSlow_ = share + "slow\\";
    backingSlow_ = backing + "\\slow\\";
    // The slow folder itself answers at once; only what is in it stalls.
    if (!PathExists(shareSlow_)) {
        problem_ = shareSlow_ + " is missing: the share is not the stalled share";
        return;
    }
    static int instances = 0;
    prefix_ = std::to_string(GetCurrentProcessId()) + "." + std::to_string(++instances) + " ";
}

TStalledShare::~TStalledShare() {
    for (const std::string& entry : entries_) {
        DeleteFileA((backingSlow_ + entry + AnsweringSuffix).c_str());
        RemoveFolderTree(backingSlow_ + entry);
    }
}

std::string TStalledShare::MakeFolder(const std::string& name) {
    if (!problem_.empty()) return {};
    const std::string entry = prefix_ + name;
    if (!WriteFileBytes(backingSlow_ + entry + AnsweringSuffix, {}) ||
        !CreateDirectoryA((backingSlow_ + entry).c_str(), nullptr))
        return {};
    entries_.push_back(entry);
    return shareSlow_ + entry;
}

std::string TStalledShare::BackingPathOf(const std::string& sharePath) const {
    if (sharePath.compare(0, shareSlow_.size(), shareSlow_) != 0) return {};
    return backingSlow_ + sharePath.substr(shareSlow_.size());
}

bool TStalledShare::PutFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string backing = BackingPathOf(folder);
    return !backing.empty() && WriteFileBytes(backing + "\\" + name, bytes);
}

std::string TStalledShare::root() const { return shareSlow_.empty() ? std::string() : shareSlow_.substr(0, 3); }

bool TStalledShare::Answer() {
    bool answering = true;
    for (const std::string& entry : entries_) answering = WriteFileBytes(backingSlow_ + entry + AnsweringSuffix, {}) && answering;
    return answering;
}

bool TStalledShare::Stall() {
    bool stalled = true;
    for (const std::string& entry : entries_)
        stalled = DeleteFileA((backingSlow_ + entry + AnsweringSuffix).c_str()) && stalled;
    return stalled;
}

}  // namespace jex::test
