#pragma once
// The stalled share of the test prefix (scripts/stalled-share.sh): a network drive whose folder
// "slow" holds targets whose every file query blocks for seconds. Its folders are made in the
// share's backing folder, and each answers at once until Stall(), so that shortcuts to them
// can be made through the system's shell-link object, as a user's are.
#include <string>
#include <vector>

namespace jex::test {

class TStalledShare {
public:
    TStalledShare();
    ~TStalledShare();
    TStalledShare(const TStalledShare&) = delete;
    TStalledShare& operator=(const TStalledShare&) = delete;

    // Empty when the share is mounted on its network drive; otherwise what is wrong.
    const std::string& problem() const noexcept { return problem_; }
    // How long each file query of a stalled target blocks.
    double stallSeconds() const noexcept { return stallSeconds_; }
    // A new folder in the share's slow folder, named after name and unique to this object,
    // answering until Stall(). Its path on the share, or empty.
    std::string MakeFolder(const std::string& name);
    // Where a path on the share lies in the backing folder, which always answers: files made
    // or looked at there never wait on the share.
    std::string BackingPathOf(const std::string& sharePath) const;
    // Writes a file into one of this object's folders (a share path that MakeFolder gave, and
    // a name), through the backing folder: the share itself is read-only.
    bool PutFile(const std::string& folder, const std::string& name, const std::string& bytes);
    // The share's root, "S:\".
    std::string root() const;
    // From now on every query of this object's folders blocks; Answer() undoes it.
    bool Stall();
    bool Answer();

private:
    std::string backingSlow_;  // the slow folder through the backing folder, with a backslash
    std::string shareSlow_;    // the slow folder on the share, with a backslash
    std::string prefix_;
    std::vector<std::string> entries_;
    double stallSeconds_ = 0;
    std::string problem_;
};

}  // namespace jex::test
