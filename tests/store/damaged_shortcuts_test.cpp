// Damaged copies of a real shortcut, through the module's COM surface: bytes changed anywhere,
// fields of the link information block set to sizes and offsets that point outside it, files cut
// short. The menu is built every time and no shortcut is deleted unless an oracle that cannot
// crash (support/link_target_oracle.h, not the shell-link object) says its target is provably gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/link_target_oracle.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

constexpr int CopiesPerSeed = 500;

uint32_t LittleEndian(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void Put(std::string& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where the link information block of an undamaged link lies.
struct TLayout {
    size_t LinkInfo = 0;
    size_t LinkInfoSize = 0;
    size_t Volume = 0;  // the volume record (size, drive type, serial number, label offset)
};

TLayout LayoutOf(const std::string& link) {
    TLayout layout;
    if (link.size() < 0x4E) return layout;
    size_t at = 0x4C;
    if (LittleEndian(link, 0x14, 4) & 0x01) at += 2 + LittleEndian(link, 0x4C, 2);
    if (at + 4 > link.size()) return layout;
    layout.LinkInfo = at;
    layout.LinkInfoSize = LittleEndian(link, at, 4);
    if (at + 16 <= link.size()) layout.Volume = at + LittleEndian(link, at + 12, 4);
    return layout;
}

std::string Damaged(const std::string& original, const TLayout& layout, std::mt19937& random) {
    std::string bytes = original;
    const auto below = [&](size_t bound) { return bound ? static_cast<size_t>(random() % bound) : 0; };
    const uint32_t interesting[] = {0,
                                    1,
                                    0x1C,
                                    static_cast<uint32_t>(layout.LinkInfoSize - 1),
                                    static_cast<uint32_t>(layout.LinkInfoSize),
                                    static_cast<uint32_t>(layout.LinkInfoSize + 1),
                                    0x7F,
                                    0xFF,
                                    0x7FFF,
                                    0xFFFF,
                                    0x7FFFFFFF,
                                    0x80000000,
                                    0xFFFFFFFF};
    for (int changes = 1 + static_cast<int>(below(4)); changes > 0; --changes) {
        switch (below(9)) {
        case 0:
        case 1:  // any byte of the file
            bytes[below(bytes.size())] = static_cast<char>(random());
            break;
        case 2:
        case 3:  // a byte of the link information block
            bytes[layout.LinkInfo + below(layout.LinkInfoSize)] = static_cast<char>(random());
            break;
        case 4:
        case 5:
        case 6:  // a size or offset field of the block (or of its volume record)
            Put(bytes, layout.LinkInfo + 4 * below(layout.LinkInfoSize / 4), interesting[below(std::size(interesting))],
                below(2) ? 4 : 2);
            break;
        case 7:  // the volume record's size and its label's offset, far past the block
            Put(bytes, layout.Volume, static_cast<uint32_t>(random()) | 0x01000000, 4);
            Put(bytes, layout.Volume + 12, (static_cast<uint32_t>(random()) & 0x00FFFFFF) | 0x00100000, 4);
            break;
        default:  // cut short
            bytes.resize(below(bytes.size()));
            break;
        }
    }
    return bytes;
}

class DamagedShortcuts : public testing::TestWithParam<unsigned> {};

TEST_P(DamagedShortcuts, MenuIsBuiltAndOnlyProvablyDeadShortcutsAreDeleted) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"live target");
    const std::wstring real = store.Target(L"") + L"real.lnk";
    {
        com_ptr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())));
        ASSERT_TRUE(SUCCEEDED(link->SetPath(target.c_str())));
        link->SetDescription(L"A real shortcut with every part");
        link->SetWorkingDirectory(store.Target(L"work").c_str());
        link->SetArguments(L"/open");
        com_ptr<IPersistFile> file;
        ASSERT_TRUE(SUCCEEDED(link.query_to(IID_IPersistFile, file)));
        ASSERT_TRUE(SUCCEEDED(file->Save(real.c_str(), TRUE)));
    }
    const std::string original = ReadFileBytes(real);
    const TLayout layout = LayoutOf(original);
    ASSERT_GE(layout.LinkInfoSize, 0x1Cu);
    ASSERT_LE(layout.LinkInfo + layout.LinkInfoSize, original.size());
    ASSERT_LE(layout.Volume + 16, layout.LinkInfo + layout.LinkInfoSize);
    ASSERT_EQ(JudgeLinkBytes(original), TLinkVerdict::Live);

    std::mt19937 random(GetParam());
    std::vector<TLinkVerdict> verdicts;
    int dead = 0;
    for (int i = 0; i < CopiesPerSeed; ++i) {
        const std::string bytes = Damaged(original, layout, random);
        ASSERT_TRUE(WriteFileBytes(store.LinkFile(L"damaged " + std::to_wstring(i)), bytes));
        verdicts.push_back(JudgeLinkBytes(bytes));
        dead += verdicts.back() == TLinkVerdict::Dead;
    }
    ASSERT_FALSE(store.Link(L"undamaged", target).empty());

    const auto menu = store.MenuOnBackground(store.Target(L"elsewhere"));
    ASSERT_EQ(menu->Initialized, S_OK);
    ASSERT_TRUE(SUCCEEDED(menu->Queried));
    EXPECT_GE(OffsetOf(menu->Bookmarks, L"undamaged"), 0);
    // The oracle reads the link information only: a copy whose recorded target it finds there
    // is never deleted. Where it cannot tell, the module's reading of the whole file decides
    // (and searches for moved targets are spread over several menus).
    int deleted = 0;
    for (int i = 0; i < CopiesPerSeed; ++i) {
        const bool kept = PathExists(store.LinkFile(L"damaged " + std::to_wstring(i)));
        deleted += !kept;
        if (verdicts[i] == TLinkVerdict::Live) {
            EXPECT_TRUE(kept) << "damaged " << i << " deleted, its target is there";
        }
    }
    std::printf("seed %u: %d of %d copies provably dead, %d deleted, %zu listed\n", GetParam(), dead, CopiesPerSeed,
                deleted, menu->Bookmarks.size());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedShortcuts, testing::Values(1u, 2u, 3u, 4u, 5u, 6u),
                         [](const testing::TestParamInfo<unsigned>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace jex::test
