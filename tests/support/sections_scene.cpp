#include "sections_scene.h"

#include "server/start_up.h"

namespace jex::test {

TSectionsScene::TSectionsScene() {
    StartUpModule();
    if (!Files.path().empty()) bookmarks_ = std::make_unique<TScopedBookmarksFolder>(Files.MakeFolder("Bookmarks") + "\\");
}

std::string TSectionsScene::Problem() const {
    if (!StandIn.problem().empty()) return StandIn.problem();
    return bookmarks_ ? "" : "no temporary folder";
}

bool TSectionsScene::Play(const std::vector<std::wstring>& folders) const {
    std::vector<TStandInWindow> played;
    // Every entry carries the same window handle, so the folders all belong to one window.
    for (const std::wstring& folder : folders) played.push_back({window_.get(), folder, 0});
    return StandIn.Play(played);
}

}  // namespace jex::test
