// The shell link reader against the system's shell-link object: every kind of shortcut the
// suite makes reads as the object reads it; damaged files are rejected; and what the reader
// accepts of randomly damaged shortcuts, the object loads without crashing and reads the same.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "store/shell_link_format.h"
#include "support/bookmark_files.h"
#include "support/shell_link_builder.h"
#include "support/temp_folder.h"

using namespace jex;
using namespace jex::test;

namespace {

// Converts code-page bytes in two calls: the first, with no buffer, returns the length, and the
// second fills a string of that length. The size is passed explicitly, so no terminator is counted
// or written. Empty input returns early because MultiByteToWideChar fails on a size of zero. The
// cast holds because wchar_t has 16 bits on Windows.
std::u16string DecodeAnsi(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (count <= 0) return {};
    std::u16string text(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), count);
    return text;
}

// The reader takes its ANSI decoder as an argument. Passing the system code page here makes its
// ANSI paths comparable with what the system's object gives on the same machine. An empty optional
// means that the file was rejected.
std::optional<TShellLinkFile> Read(const std::string& bytes) { return ReadShellLinkFile(bytes, DecodeAnsi); }

// Copies unit by unit, which loses nothing on Windows, where both character types hold UTF-16.
std::wstring Widen(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring WidenAcp(const std::string& text) { return Widen(DecodeAnsi(text)); }

// What the system's shell-link object reads from the same bytes, loaded from memory.
struct TObjectReading {
    // Starts as a failure, so an object or stream that could not be created shows up in the tests'
    // comparison with S_OK instead of passing as an empty target.
    HRESULT Load = E_FAIL;
    std::wstring Target;
};

// Loads the bytes through IPersistStream, so no file is needed on disk, then asks for the path.
// The path is asked for even when Load fails; callers therefore check Load as well as Target. A
// caller that passes findData also has GetPath fill that structure.
TObjectReading ReadThroughObject(const std::string& bytes, WIN32_FIND_DATAW* findData = nullptr) {
    TObjectReading reading;
    com_ptr<IShellLinkW> link;
    com_ptr<IPersistStream> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())) ||
        FAILED(link.query_to(IID_IPersistStream, persist)))
        return reading;
    // The new stream comes with one reference, which the pointer takes over and gives back at the
    // end of the function.
    const auto memory = com_ptr<IStream>::attach(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    // Load still holds E_FAIL here, so the caller sees the failure.
    if (!memory) return reading;
    reading.Load = persist->Load(memory.get());
    // The buffer starts zeroed and GetPath is told of one character less than it has. The last
    // character stays zero, so the text read below is terminated, and it is empty when GetPath
    // writes nothing.
    std::vector<wchar_t> buffer(32768, L'\0');
    // SLGP_RAWPATH asks for the stored text with its environment references unexpanded. Without it
    // %WINDIR%\notepad.exe would come back as a real folder's path and could not match what the
    // reader gives.
    link->GetPath(buffer.data(), static_cast<int>(buffer.size()) - 1, findData, SLGP_RAWPATH);
    reading.Target = buffer.data();
    return reading;
}

// The file-system path of an item list as the shell gives it.
std::wstring ItemListPath(std::string_view idList) {
    if (idList.empty()) return {};
    // Item sizes are 16-bit numbers, so the bytes are copied to storage aligned for them. The
    // division rounds down and the two extra elements make up for it: 5 bytes get 4 elements, 8
    // bytes in all, which leaves 3 zero bytes. At least one whole zero size thus follows any list.
    std::vector<USHORT> aligned(idList.size() / 2 + 2, 0);
    std::memcpy(aligned.data(), idList.data(), idList.size());
    wchar_t path[MAX_PATH + 1] = {};
    // Fails for a list that names nothing in the file system. The caller then gets an empty path,
    // the same as for an empty list.
    if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(aligned.data()), path)) return {};
    return path;
}

// Optional strings of a shortcut. One left empty is not set on the object at all, so the saved
// file does not get it from here.
struct TLinkStrings {
    std::wstring Arguments, WorkingFolder, Description, Icon;
};

// Makes a shortcut through the wide interface, so names outside the code page reach the object
// whole. It returns false at the first call that fails, and the file is written only by the last
// step.
bool MakeShellLinkW(const std::wstring& target, const std::wstring& linkPath, const TLinkStrings& strings = {}) {
    com_ptr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return false;
    // Wine gives S_FALSE for a target that does not exist and still stores it.
    if (FAILED(link->SetPath(target.c_str()))) return false;
    if (!strings.Arguments.empty() && FAILED(link->SetArguments(strings.Arguments.c_str()))) return false;
    if (!strings.WorkingFolder.empty() && FAILED(link->SetWorkingDirectory(strings.WorkingFolder.c_str())))
        return false;
    if (!strings.Description.empty() && FAILED(link->SetDescription(strings.Description.c_str()))) return false;
    if (!strings.Icon.empty() && FAILED(link->SetIconLocation(strings.Icon.c_str(), 2))) return false;
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return false;
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

// A length of -1 makes the count include the terminator, which the resize then removes: "abc"
// gives 4, then 3 characters. When the conversion fails, the string has one character, and the
// resize leaves it empty. Characters that the code page lacks are replaced, so this suits only
// paths that came from ANSI text, such as those under the temporary folder.
std::string Narrow(const std::wstring& text) {
    const int count = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(count > 0 ? count : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), count, nullptr, nullptr);
    ansi.resize(ansi.size() - 1);
    return ansi;
}

// Bits of the link flags at offset 0x14. The tests below show that an environment block counts
// only when the first is set, and that the second does not stop the reader from using LinkInfo.
constexpr std::uint32_t HasExpString = 0x200;
constexpr std::uint32_t ForceNoLinkInfo = 0x100;

// An item list of a real path, as the shell-link object writes it.
std::string ItemListOf(const std::string& target) {
    // Saves a temporary shortcut to the target and cuts the list out of it. The target must exist,
    // since the object builds the list from the real path.
    TTempFolder temp;
    if (!MakeShellLink(target, temp / "items.lnk")) return {};
    const std::string bytes = ReadFileBytes(temp / "items.lnk");
    // The header takes 0x4C bytes, the list's 16-bit size stands there, and the list itself starts
    // at 0x4E. The result leaves out the size but keeps the list's terminator, which the size
    // covers. A file with nothing past 0x4E gives an empty string.
    return bytes.size() > 0x4E ? bytes.substr(0x4E, GetU16(bytes, 0x4C)) : std::string();
}

class ShellLinkFormat : public testing::Test {
protected:
    // Must stay the first member: the ones below are initialized from it in the order of
    // declaration.
    TTempFolder temp_;
    const std::string file_ = temp_.MakeFile("target file.txt", "t");
    const std::string folder_ = temp_.MakeFolder("target folder");
    const std::wstring wideTemp_ = WidenAcp(temp_.path());
};

// Every kind of shortcut the suite makes, as the object reads it back. JEX_SHELL_LINK_SEEDS,
// when set to a folder, receives each file here and in the next test: the fuzzer's seeds are
// made this way.
TEST_F(ShellLinkFormat, ReadsEveryKindOfShortcutAsTheObjectDoes) {
    // This name and the next hold characters that a Western code page lacks, so an ANSI path
    // cannot keep them. The cases that use them set LostInAnsi.
    const std::wstring greek = wideTemp_ + L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
    const std::wstring cjk = wideTemp_ + L"\u65e5\u672c\u8a9e \u30d5\u30a9\u30eb\u30c0";
    const std::wstring spaces = wideTemp_ + L"a folder  with spaces";
    // The last two characters are single bytes read in the system code page. The expected target
    // is decoded from the same bytes, so both sides agree on what they mean.
    const std::string latin = temp_.MakeFolder("Tom & Jerry \xe9\xfc");
    // The whole path has 3 + 150 + 1 + 150 + 6 = 310 characters, more than MAX_PATH, while each
    // name in it stays below the 255 that the reader accepts.
    const std::string longTarget = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\x.txt";
    for (const std::wstring& folder : {greek, cjk, spaces}) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    struct TCase {
        std::string What;
        std::wstring Target;  // what the shortcut was made to
        std::function<bool(const std::wstring& linkPath)> make;
        // Set where the code page cannot hold the target. The reader must then give an empty
        // target and point to the item list.
        bool LostInAnsi = false;
        std::optional<std::uint32_t> Attributes = {};  // when written by hand; else as the object wrote them
    };
    // The makers below return functions that run later, in the loop, when these arguments are
    // gone. They capture by value for that reason; a reference would dangle.
    const auto throughA = [](const std::string& target, const std::string& arguments = {}) {
        return [=](const std::wstring& link) { return MakeShellLink(target, Narrow(link), arguments); };
    };
    const auto throughW = [](const std::wstring& target, const TLinkStrings& strings = {}) {
        return [=](const std::wstring& link) { return MakeShellLinkW(target, link, strings); };
    };
    const auto byHand = [](const std::string& target) {
        return [=](const std::wstring& link) { return MakeRawShellLink(target, Narrow(link)); };
    };
    // Writes the attributes given and a LinkInfo with a local path, without involving the object,
    // so the file can hold attributes that its target does not have.
    const auto built = [](const std::string& target, std::uint32_t attributes) {
        return [=](const std::wstring& link) {
            TShellLinkLayout layout;
            layout.FileAttributes = attributes;
            layout.LinkInfo.emplace().LocalBasePath = target;
            return WriteFileBytes(Narrow(link), ShellLinkBytes(layout));
        };
    };
    const std::wstring wideFile = WidenAcp(file_), wideFolder = WidenAcp(folder_);
    // Each row gives the target as a wide string and a way to make the shortcut to it. The cases
    // are numbered from 1 in this order, and the seed files are named by that number, so a row put
    // in the middle renames those after it.
    const TCase cases[] = {
        {"file, IShellLinkA", wideFile, throughA(file_)},
        {"folder, IShellLinkA", wideFolder, throughA(folder_)},
        {"file with arguments, IShellLinkA", wideFile, throughA(file_, "-x \"quoted\"")},
        {"drive root, IShellLinkA", L"C:\\", throughA("C:\\")},
        {"Latin-1 name, IShellLinkA", WidenAcp(latin), throughA(latin)},
        {"environment reference, by hand", L"%WINDIR%\\notepad.exe", byHand("%WINDIR%\\notepad.exe"), false,
         FILE_ATTRIBUTE_ARCHIVE},
        {"target past MAX_PATH, by hand", WidenAcp(longTarget), byHand(longTarget), false, FILE_ATTRIBUTE_ARCHIVE},
        {"file, IShellLinkW", wideFile, throughW(wideFile)},
        {"folder with spaces, IShellLinkW", spaces, throughW(spaces)},
        {"CD-ROM drive root, IShellLinkW", L"D:\\", throughW(L"D:\\")},
        {"every string set, IShellLinkW", wideFile,
         throughW(wideFile, {L"/a \"b c\"", wideFolder, L"A description", WidenAcp(file_)})},
        {"missing file, IShellLinkW", wideTemp_ + L"gone\\missing.txt", throughW(wideTemp_ + L"gone\\missing.txt")},
        {"UNC path, IShellLinkW", L"\\\\server\\share\\dir\\file.txt", throughW(L"\\\\server\\share\\dir\\file.txt")},
        {"Greek folder, IShellLinkW", greek, throughW(greek), true},
        {"CJK folder, IShellLinkW", cjk, throughW(cjk), true},
        {"folder attributes, by hand", wideFolder, built(folder_, FILE_ATTRIBUTE_DIRECTORY), false,
         FILE_ATTRIBUTE_DIRECTORY},
        {"hidden read-only file, by hand", wideFile,
         built(file_, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), false,
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
    };

    const char* seeds = std::getenv("JEX_SHELL_LINK_SEEDS");
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::wstring linkPath = wideTemp_ + L"case" + std::to_wstring(++number) + L".lnk";
        ASSERT_TRUE(c.make(linkPath));
        // The path goes back to ANSI for the helper. This is lossless, because it was widened from
        // ANSI and the part added is plain ASCII.
        const std::string bytes = ReadFileBytes(Narrow(linkPath));
        if (seeds) WriteFileBytes(std::string(seeds) + "\\object-" + std::to_string(number) + ".lnk", bytes);
        const auto link = Read(bytes);
        ASSERT_TRUE(link);
        const TObjectReading object = ReadThroughObject(bytes);
        ASSERT_EQ(object.Load, S_OK);
        // The reader must not pass on a path with replaced characters. It leaves the target empty,
        // while the object gives some other text than the real path, and only the item list still
        // leads to the folder.
        if (c.LostInAnsi) {
            EXPECT_TRUE(link->TargetInItemList);
            EXPECT_EQ(link->Target, u"");
            EXPECT_NE(object.Target, c.Target);
            EXPECT_EQ(ItemListPath(link->IdList), c.Target);
        } else {
            // Three sources must agree here: the reader, the object and the path that the shortcut
            // was made to. Comparing with the object alone would miss a path that both read
            // wrongly.
            EXPECT_FALSE(link->TargetInItemList);
            EXPECT_EQ(Widen(link->Target), object.Target);
            EXPECT_EQ(Widen(link->Target), c.Target);
            // Shortcuts written by hand here carry no item list. Where there is one, it must name
            // the same path as the target.
            if (!link->IdList.empty()) {
                EXPECT_EQ(ItemListPath(link->IdList), c.Target);
            }
        }
        // Holds in both branches: the flag is also set when the target was left to the item list.
        EXPECT_TRUE(link->TargetFromAnsi);
        // Without attributes in the row, the expected value is the field at 0x18 of the file
        // itself, so the check is that the reader passes it on unchanged.
        EXPECT_EQ(link->FileAttributes, c.Attributes.value_or(GetU32(bytes, 0x18)));
        EXPECT_EQ(link->LinkFlags, GetU32(bytes, 0x14));
    }
}

// Structures the object never writes itself, written by hand: where the document and Wine's
// object read a file differently, the reader leaves the target to the item list.
TEST_F(ShellLinkFormat, StructuresWrittenByHand) {
    // A real list is needed because the object parses the lists it loads; an invented one could
    // fail there for reasons of its own.
    const std::string items = ItemListOf(file_);
    ASSERT_FALSE(items.empty());
    const std::string path = "C:\\dir\\f.txt";
    const std::u16string widePath = u"C:\\dir\\f.txt";
    const auto local = [&](const std::string& base = "C:\\dir\\f.txt") {
        TLinkInfoSpec info;
        info.LocalBasePath = base;
        return info;
    };
    // The offsets of the Unicode strings stand at 0x1C and 0x20 of LinkInfo, so the header has to
    // reach 0x24 to hold them.
    const auto unicodeLocal = [&](const std::string& ansi, const std::u16string& unicode) {
        TLinkInfoSpec info;
        info.HeaderSize = 0x24;
        info.LocalBasePath = ansi;
        info.LocalBasePathUnicode = unicode;
        return info;
    };
    // Two forms of a share: the first has a network name only, the second also a drive letter and
    // the Unicode copies of both names.
    TNetworkLinkSpec share;
    share.NetName = "\\\\server\\share";
    TNetworkLinkSpec mapped = share;
    mapped.DeviceName = "X:";
    mapped.NetNameUnicode = u"\\\\server\\share";
    mapped.DeviceNameUnicode = u"X:";

    // AsTheObject compares the target with the object's. InItemList expects an empty target with
    // TargetInItemList set, and of the object asks only that it loads the file.
    enum class TExpect { AsTheObject, InItemList };
    struct TCase {
        std::string What;
        TShellLinkLayout Layout;
        TExpect Expect;
        std::u16string Target;  // the path written, where the reader gives one
        // What the reader should give as EnvironmentTarget. Empty means that there is no
        // environment block or that it must not count.
        std::u16string Environment = {};
    };
    std::vector<TCase> cases;
    // Lets the caller's function fill the layout in place, so each case states only what differs
    // from a default link.
    const auto add = [&](std::string what, TExpect expect, std::u16string target, auto&& fill,
                         std::u16string environment = {}) {
        TCase c{std::move(what), {}, expect, std::move(target), std::move(environment)};
        fill(c.Layout);
        cases.push_back(std::move(c));
    };
    using TLayout = TShellLinkLayout;
    add("Unicode forms that repeat the ANSI ones", TExpect::AsTheObject, widePath,
        [&](TLayout& s) { s.LinkInfo = unicodeLocal(path, widePath); });
    // The question marks are what a conversion to ANSI leaves of the Greek letters. The two forms
    // differ, so neither is taken as the target.
    add("Unicode form of a name outside the code page", TExpect::InItemList, u"",
        [&](TLayout& s) { s.LinkInfo = unicodeLocal("C:\\dir\\??", u"C:\\dir\\\u0395\u03bb"); });
    // No replaced characters here, just two valid paths that disagree. The reader does not choose
    // between them.
    add("Unicode form that names another path", TExpect::InItemList, u"",
        [&](TLayout& s) { s.LinkInfo = unicodeLocal("C:\\a", u"C:\\b"); });
    // Joined, the two parts would give C:\dir\f.txt. The reader does not join them but leaves the
    // target to the item list, even in a file that has none.
    add("common path suffix", TExpect::InItemList, u"", [&](TLayout& s) {
        s.LinkInfo = local("C:\\dir\\");
        s.LinkInfo->CommonPathSuffix = "f.txt";
    });
    // Without a local path there is nothing to give: the target is empty for the reader and the
    // object alike. The suffix does not set TargetInItemList in this case, as it does after a
    // local path.
    add("network share only", TExpect::AsTheObject, u"", [&](TLayout& s) {
        s.LinkInfo.emplace().Volume = false;
        s.LinkInfo->Network = share;
        s.LinkInfo->CommonPathSuffix = "dir\\f.txt";
    });
    add("local path and mapped share with Unicode names", TExpect::AsTheObject, u"X:\\dir\\f.txt", [&](TLayout& s) {
        s.LinkInfo = local("X:\\dir\\f.txt");
        s.LinkInfo->Network = mapped;
    });
    // The two forms name different programs, a.exe and w.exe, to show which one is read: the
    // Unicode form wins. The environment target is reported beside the LinkInfo path and does not
    // replace it.
    add("environment block with HasExpString", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.ExtraFlags = HasExpString;
        s.LinkInfo = local();
        s.ExtraBlocks = EnvironmentBlock("%SystemRoot%\\a.exe", u"%SystemRoot%\\w.exe");
    }, u"%SystemRoot%\\w.exe");
    // With the Unicode form empty, the reader falls back to the ANSI one.
    add("environment block with an ANSI form only", TExpect::AsTheObject, u"", [&](TLayout& s) {
        s.ExtraFlags = HasExpString;
        s.ExtraBlocks = EnvironmentBlock("%SystemRoot%\\a.exe", u"");
    }, u"%SystemRoot%\\a.exe");
    // The block is present but its flag is not, so the environment target stays empty.
    add("environment block without HasExpString", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.LinkInfo = local();
        s.ExtraBlocks = EnvironmentBlock("%SystemRoot%\\a.exe", u"%SystemRoot%\\w.exe");
    });
    // The reverse of the case before: the flag alone is no error, and the link reads as if it were
    // not set.
    add("HasExpString without a block", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.ExtraFlags = HasExpString;
        s.LinkInfo = local();
    });
    // TargetInItemList stays false although the list is all there is. The flag marks a LinkInfo
    // path that was set aside, not the mere lack of one.
    add("item list only", TExpect::AsTheObject, u"", [&](TLayout& s) { s.IdList = items; });
    add("item list and an empty local path", TExpect::AsTheObject, u"", [&](TLayout& s) {
        s.IdList = items;
        s.LinkInfo = local("");
    });
    // The strings lie between LinkInfo and the extra blocks and here take one byte per character.
    // Reading them at two bytes would put everything after them in the wrong place.
    add("ANSI string data", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.Unicode = false;
        s.LinkInfo = local();
        for (auto& text : s.Strings) text = u"text";
    });
    add("ForceNoLinkInfo, which Wine's object ignores", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.ExtraFlags = ForceNoLinkInfo;
        s.LinkInfo = local();
    });
    add("every extra block the format names", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.IdList = items;
        s.LinkInfo = local();
        std::string specialFolder = FillerBlock(0xA0000005, 0x10);
        // The offset of the folder's item in the item list. Zero, its start, falls on an item
        // boundary; an offset inside an item is rejected, as a later test shows.
        SetU32(specialFolder, 0xC, 0);
        std::string knownFolder = FillerBlock(0xA000000B, 0x1C);
        // The first two bytes of the list are the size of its first item, so this offset lands
        // exactly where the next one begins.
        SetU32(knownFolder, 0x18, GetU16(items, 0));
        std::string vistaList = FillerBlock(0xA000000C, 8);
        vistaList += items;
        // The filler wrote a size of 8 for the signature and size alone. It must now cover the
        // appended list too, or the reader would take the list's bytes for the next block.
        SetU32(vistaList, 0, static_cast<std::uint32_t>(vistaList.size()));
        s.ExtraBlocks = FillerBlock(0xA0000002, 0xCC) + FillerBlock(0xA0000003, 0x60) + FillerBlock(0xA0000004, 0xC) +
                        specialFolder + EnvironmentBlock("d", u"d", 0xA0000006) +
                        EnvironmentBlock("i", u"i", 0xA0000007) + FillerBlock(0xA0000008, 0x88) +
                        FillerBlock(0xA0000009, 0x40) + knownFolder + vistaList + FillerBlock(0x12345678, 8);
    });
    // With this flag the target is empty although LinkInfo has a path, for the reader as for the
    // object. The flag's own block has to come first among the extra blocks; a later test has the
    // reader reject a file where it does not.
    add("installer's link, which the object alone names", TExpect::AsTheObject, u"", [&](TLayout& s) {
        s.ExtraFlags = 0x1000;  // HasDarwinID
        s.LinkInfo = local();
        s.ExtraBlocks = EnvironmentBlock("[product]", u"[product]", 0xA0000006) + FillerBlock(0xA0000003, 0x60);
    });
    // The prefix is kept as written and not stripped.
    add("long path prefix", TExpect::AsTheObject, u"\\\\?\\C:\\dir\\f.txt",
        [&](TLayout& s) { s.LinkInfo = local("\\\\?\\C:\\dir\\f.txt"); });
    // The longest name accepted. The next test has one more character and is rejected.
    add("name of 255 characters", TExpect::AsTheObject, u"C:\\" + std::u16string(255, u'n'),
        [&](TLayout& s) { s.LinkInfo = local("C:\\" + std::string(255, 'n')); });
    add("Unicode volume label", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.LinkInfo = local();
        s.LinkInfo->VolumeLabel = "LABEL";
        s.LinkInfo->VolumeLabelUnicode = u"LABEL";
    });
    // The fields end at 0x24 and the header claims 0x2C. The 8 bytes more are skipped, since the
    // strings are found by their offsets and not by the header's end.
    add("LinkInfo header longer than its fields", TExpect::AsTheObject, widePath, [&](TLayout& s) {
        s.LinkInfo = unicodeLocal(path, widePath);
        s.LinkInfo->HeaderSize = 0x2C;
    });

    const char* seeds = std::getenv("JEX_SHELL_LINK_SEEDS");
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string bytes = ShellLinkBytes(c.Layout);
        // The number advances only while seeds are written, as nothing else uses it.
        if (seeds) WriteFileBytes(std::string(seeds) + "\\hand-" + std::to_string(++number) + ".lnk", bytes);
        const auto link = Read(bytes);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Target, c.Target);
        EXPECT_EQ(link->EnvironmentTarget, c.Environment);
        // The list comes back without its 16-bit size, in the same form as the layout holds it.
        EXPECT_EQ(link->IdList, c.Layout.IdList);
        EXPECT_EQ(link->TargetInItemList, c.Expect == TExpect::InItemList);
        const TObjectReading object = ReadThroughObject(bytes);
        ASSERT_EQ(object.Load, S_OK);
        if (c.Expect == TExpect::AsTheObject) {
            EXPECT_EQ(Widen(link->Target), object.Target);
        }
    }
}

// Wine's IShellLinkW::GetPath copies the target's last name whole into the caller's
// WIN32_FIND_DATAW, whose cFileName holds MAX_PATH characters.
TEST_F(ShellLinkFormat, NamesLongerThanAFileNameAreRejected) {
    // The limit of 255 holds for every name in the path, not just the last: the second target ends
    // in a short name and is rejected for the one before it.
    for (const std::string& target : {"C:\\" + std::string(256, 'n'), "C:\\" + std::string(300, 'n') + "\\x",
                                      "C:\\dir\\" + std::string(400, 'n')}) {
        TShellLinkLayout layout;
        layout.LinkInfo.emplace().LocalBasePath = target;
        EXPECT_FALSE(Read(ShellLinkBytes(layout))) << target.size();
    }
    // Here the Unicode name has 129 characters and would fit, while the ANSI one has 256. Each
    // form has to be measured by itself; a check of the Unicode form alone would let this file
    // through to the object.
    const std::string bytes = [] {
        TShellLinkLayout layout;
        layout.LinkInfo.emplace().HeaderSize = 0x24;
        layout.LinkInfo->LocalBasePath = "C:\\" + std::string(256, '?');
        layout.LinkInfo->LocalBasePathUnicode = u"C:\\" + std::u16string(128, u'\u03a9') + u"\x3b1";
        return ShellLinkBytes(layout);
    }();
    EXPECT_FALSE(Read(bytes)) << "the ANSI form of a name past 255 characters";
}

// Where the structures of a valid file lie, found by walking it.
struct TOffsets {
    // Offsets from the start of the file, apart from LinkInfoSize. Zero means that the structure
    // is absent, which is unambiguous because the header takes the first 0x4C bytes.
    std::size_t IdList = 0, LinkInfo = 0, LinkInfoSize = 0, VolumeId = 0, Network = 0;
    std::size_t LastString = 0, Extra = 0, Terminal = 0;
    std::vector<std::size_t> Blocks;
};

// Follows the structures in the order they have in a file, each one's size giving the start of the
// next. It checks no bounds, so it must be given the bytes before they are damaged.
TOffsets Locate(const std::string& bytes) {
    TOffsets at;
    const std::uint32_t flags = GetU32(bytes, 0x14);
    std::size_t next = 0x4C;
    if (flags & 0x1) {
        at.IdList = next;
        // The size does not count its own two bytes. A list of 0x50 bytes at 0x4C puts the next
        // structure at 0x4C + 2 + 0x50 = 0x9E.
        next += 2 + GetU16(bytes, next);
    }
    if (flags & 0x2) {
        at.LinkInfo = next;
        at.LinkInfoSize = GetU32(bytes, next);
        // Offsets inside LinkInfo count from its start, so they are added to its position before
        // moving on. A stored zero means that the part is absent.
        if (GetU32(bytes, next + 0xC)) at.VolumeId = next + GetU32(bytes, next + 0xC);
        if (GetU32(bytes, next + 0x14)) at.Network = next + GetU32(bytes, next + 0x14);
        next += at.LinkInfoSize;
    }
    // Up to five strings, one for each flag from 0x4 to 0x40. Each has a 16-bit count of
    // characters and no terminator. With flag 0x80 a character takes two bytes, so "some text"
    // fills 2 + 9 * 2 = 20 bytes. LastString ends up at the last one present.
    for (std::uint32_t flag = 0x4; flag <= 0x40; flag <<= 1) {
        if (!(flags & flag)) continue;
        at.LastString = next;
        next += 2 + GetU16(bytes, next) * (flags & 0x80 ? 2 : 1);
    }
    at.Extra = next;
    // A size below 4 ends the chain, the same rule that the reader follows. Its position becomes
    // Terminal and is not among Blocks.
    while (GetU32(bytes, next) >= 4) {
        at.Blocks.push_back(next);
        next += GetU32(bytes, next);
    }
    at.Terminal = next;
    return at;
}

// A link with every structure the format has, around a real item list.
std::string FullLink(const std::string& items) {
    TShellLinkLayout layout;
    layout.ExtraFlags = HasExpString;
    layout.IdList = items;
    TLinkInfoSpec& info = layout.LinkInfo.emplace();
    info.HeaderSize = 0x24;
    info.VolumeLabel = "DISK";
    info.VolumeLabelUnicode = u"DISK";
    // The ANSI and Unicode forms repeat each other here and below, so the undamaged link is
    // accepted and gives a target.
    info.LocalBasePath = "X:\\dir\\f.txt";
    info.LocalBasePathUnicode = u"X:\\dir\\f.txt";
    TNetworkLinkSpec& network = info.Network.emplace();
    network.NetName = "\\\\server\\share";
    network.DeviceName = "X:";
    network.NetNameUnicode = u"\\\\server\\share";
    network.DeviceNameUnicode = u"X:";
    for (auto& text : layout.Strings) text = u"some text";
    std::string specialFolder = FillerBlock(0xA0000005, 0x10);
    SetU32(specialFolder, 0xC, 0);
    // The tests below address these blocks by position: environment at 0, tracker at 1, special
    // folder at 2. A change of order here must be made there too.
    layout.ExtraBlocks = EnvironmentBlock("%X%\\f.txt", u"%X%\\f.txt") + FillerBlock(0xA0000003, 0x60) + specialFolder;
    return ShellLinkBytes(layout);
}

// The damaged files start from the same bytes in every run on a machine: the real shortcut's
// target lies in a folder of this process whose name has one length, so its item list and
// LinkInfo do too, and random damages fall on the same structures.
class DamagedShellLinks : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH + 1] = {};
        ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
        char name[32];
        // Eight padded digits after six letters always make 14 characters, whatever the process
        // number, so the offsets in the files do not shift from run to run.
        std::snprintf(name, sizeof name, "jexlnk%08lX", GetCurrentProcessId());
        folder_ = std::string(temp) + name;
        // Also fails when the folder exists already, so the test never works on files that another
        // run left.
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        const std::string target = folder_ + "\\target file.txt";
        ASSERT_TRUE(WriteFileBytes(target, "t"));
        items_ = ItemListOf(target);
        ASSERT_FALSE(items_.empty());
        full_ = FullLink(items_);
        ASSERT_TRUE(MakeShellLink(target, folder_ + "\\real.lnk", "-a"));
        real_ = ReadFileBytes(folder_ + "\\real.lnk");
        // Both links must be accepted undamaged. Otherwise every rejection below would pass
        // without showing anything about the damage.
        ASSERT_TRUE(Read(full_));
        ASSERT_TRUE(Read(real_));
    }
    void TearDown() override { RemoveFolderTree(folder_); }

    std::string folder_, items_, full_, real_;
};

TEST_F(DamagedShellLinks, NamedDamagesAreRejected) {
    using TDamage = std::function<void(std::string& bytes, const TOffsets& at)>;
    struct TCase {
        const char* What;
        bool OnReal;  // else on the link with every structure
        TDamage Damage;
    };
    // The member pointer picks the structure and the offset picks the field in it. The position is
    // looked up when the damage is applied, because it differs from file to file.
    const auto u32 = [](std::size_t TOffsets::*base, std::size_t offset, std::uint32_t value) {
        return [=](std::string& b, const TOffsets& at) { SetU32(b, at.*base + offset, value); };
    };
    // Writes the structure's own size, changed by delta, into one of its fields. For the
    // environment block, whose 8 + 260 + 520 bytes make 0x314, a delta of -4 writes 0x310.
    const auto u32Size = [](std::size_t TOffsets::*base, std::size_t offset, std::int64_t delta) {
        return [=](std::string& b, const TOffsets& at) {
            SetU32(b, at.*base + offset, static_cast<std::uint32_t>(GetU32(b, at.*base) + delta));
        };
    };
    // A delta of 0 writes LinkInfo's own size as an offset. That is the first position outside it,
    // so the smallest offset that must be refused. The two helpers below do the same within
    // VolumeID and the network link.
    const auto linkInfoRelative = [](std::size_t offset, std::int64_t delta) {
        return [=](std::string& b, const TOffsets& at) {
            SetU32(b, at.LinkInfo + offset, static_cast<std::uint32_t>(at.LinkInfoSize + delta));
        };
    };
    const auto volumeRelative = [](std::size_t offset, std::int64_t delta) {
        return [=](std::string& b, const TOffsets& at) {
            SetU32(b, at.VolumeId + offset, static_cast<std::uint32_t>(GetU32(b, at.VolumeId) + delta));
        };
    };
    const auto networkRelative = [](std::size_t offset, std::int64_t delta) {
        return [=](std::string& b, const TOffsets& at) {
            SetU32(b, at.Network + offset, static_cast<std::uint32_t>(GetU32(b, at.Network) + delta));
        };
    };
    const auto firstBlock = [](std::uint32_t size) {
        return [=](std::string& b, const TOffsets& at) { SetU32(b, at.Blocks.at(0), size); };
    };
    // Each row breaks one rule and should leave the rest of the file plausible, so that the
    // rejection comes from that rule. Rows that need Unicode fields, a network link or known extra
    // blocks use the full link.
    const TCase cases[] = {
        {"header size changed", false, [](std::string& b, const TOffsets&) { SetU32(b, 0, 0x4D); }},
        {"class identifier changed", false, [](std::string& b, const TOffsets&) { b[4] = 0x02; }},
        {"item list size past the end of the file", true,
         [](std::string& b, const TOffsets& at) { SetU16(b, at.IdList, 0xFFFF); }},
        {"item list size short of its terminator", true,
         [](std::string& b, const TOffsets& at) { SetU16(b, at.IdList, GetU16(b, at.IdList) - 1); }},
        {"item list unterminated", true,
         [](std::string& b, const TOffsets& at) { SetU16(b, at.IdList + GetU16(b, at.IdList), 2); }},
        {"item longer than its list", true,
         [](std::string& b, const TOffsets& at) { SetU16(b, at.IdList + 2, GetU16(b, at.IdList) + 2); }},
        {"item size of one", true, [](std::string& b, const TOffsets& at) { SetU16(b, at.IdList + 2, 1); }},
        {"LinkInfo size past the end of the file", true,
         [](std::string& b, const TOffsets& at) { SetU32(b, at.LinkInfo, static_cast<std::uint32_t>(b.size())); }},
        {"LinkInfo size short of its header", true, u32(&TOffsets::LinkInfo, 0, 0x18)},
        {"LinkInfo header size past LinkInfo", false, linkInfoRelative(4, 4)},
        {"LinkInfo header size between its two forms", true, u32(&TOffsets::LinkInfo, 4, 0x20)},
        {"VolumeID offset past LinkInfo", true, linkInfoRelative(0xC, 0)},
        {"VolumeID offset inside the LinkInfo header", true, u32(&TOffsets::LinkInfo, 0xC, 8)},
        {"local base path offset past LinkInfo", true, linkInfoRelative(0x10, 0)},
        {"network link offset past LinkInfo", false, linkInfoRelative(0x14, 0)},
        {"common path suffix offset past LinkInfo", true, linkInfoRelative(0x18, 0)},
        {"Unicode local base path offset past LinkInfo", false, linkInfoRelative(0x1C, 0)},
        {"Unicode common path suffix offset past LinkInfo", false, linkInfoRelative(0x20, 0)},
        {"VolumeID without its flag", true, u32(&TOffsets::LinkInfo, 8, 0)},
        {"network link without its flag", false, u32(&TOffsets::LinkInfo, 8, 1)},
        {"last string of LinkInfo unterminated", false,
         [](std::string& b, const TOffsets& at) { b[at.LinkInfo + at.LinkInfoSize - 1] = 'x'; }},
        {"VolumeID size past LinkInfo", true,
         [](std::string& b, const TOffsets& at) {
             // One byte more than LinkInfo has left after the VolumeID's start, the smallest size
             // that is too large.
             SetU32(b, at.VolumeId, static_cast<std::uint32_t>(at.LinkInfo + at.LinkInfoSize - at.VolumeId + 1));
         }},
        {"VolumeID size of its fixed fields", true, u32(&TOffsets::VolumeId, 0, 0x10)},
        {"volume label size and offset changed", true,
         [](std::string& b, const TOffsets& at) {
             // The two values agree with each other: the label starts 0x10 bytes before the
             // claimed end. Only a comparison of the size with LinkInfo itself can refuse them.
             SetU32(b, at.VolumeId, 0x7FFF0000);
             SetU32(b, at.VolumeId + 0xC, 0x7FFEFFF0);
         }},
        {"volume label offset past VolumeID", true, volumeRelative(0xC, 0)},
        {"volume label offset inside VolumeID's fields", true, u32(&TOffsets::VolumeId, 0xC, 4)},
        {"volume label unterminated", true, [](std::string& b, const TOffsets& at) { b[at.VolumeId + 0x10] = 'x'; }},
        {"Unicode volume label offset past VolumeID", false, volumeRelative(0x10, 0)},
        {"Unicode volume label offset inside VolumeID's fields", false, u32(&TOffsets::VolumeId, 0x10, 0x12)},
        {"network link size short of its fields", false, u32(&TOffsets::Network, 0, 0x10)},
        {"network link size past LinkInfo", false,
         [](std::string& b, const TOffsets& at) {
             // The same limit as for VolumeID: one byte past what remains of LinkInfo.
             SetU32(b, at.Network, static_cast<std::uint32_t>(at.LinkInfo + at.LinkInfoSize - at.Network + 1));
         }},
        {"net name offset past the network link", false, networkRelative(8, 0)},
        {"net name offset inside the Unicode fields", false, u32(&TOffsets::Network, 8, 0x18)},
        {"device name offset past the network link", false, networkRelative(0xC, 0)},
        {"Unicode net name offset past the network link", false, networkRelative(0x14, 0)},
        {"Unicode device name offset past the network link", false, networkRelative(0x18, 0)},
        {"device name without ValidDevice", false, u32(&TOffsets::Network, 4, 2)},
        {"string count past the end of the file", true,
         [](std::string& b, const TOffsets& at) { SetU16(b, at.LastString, 0xFFFF); }},
        {"string count past the end, ANSI strings", true,
         [](std::string& b, const TOffsets& at) {
             // Without this flag the count is in bytes. A count as large as the whole file cannot
             // fit behind the string's own position.
             SetU32(b, 0x14, GetU32(b, 0x14) & ~0x80u);
             SetU16(b, at.LastString, static_cast<std::uint16_t>(b.size()));
         }},
        {"extra block size without room for a signature", false, firstBlock(7)},
        {"extra block size huge", false, firstBlock(0xFFFFFFF0)},
        {"extra block size past the end by one", false,
         [](std::string& b, const TOffsets& at) {
             // The block would end one byte after the last byte of the file.
             SetU32(b, at.Blocks.back(), static_cast<std::uint32_t>(b.size() - at.Blocks.back() + 1));
         }},
        {"environment block size changed", false, u32Size(&TOffsets::Extra, 0, -4)},
        {"environment block ANSI target unterminated", false,
         [](std::string& b, const TOffsets& at) { std::memset(&b[at.Extra + 8], 'a', 260); }},
        {"environment block Unicode target unterminated", false,
         [](std::string& b, const TOffsets& at) { std::memset(&b[at.Extra + 8 + 260], 'a', 520); }},
        {"tracker block size changed", false,
         [](std::string& b, const TOffsets& at) { SetU32(b, at.Blocks.at(1), 0x68); }},
        {"special folder offset inside an item", false,
         [](std::string& b, const TOffsets& at) { SetU32(b, at.Blocks.at(2) + 0xC, 1); }},
        {"HasDarwinID without its block first", false,
         [](std::string& b, const TOffsets&) { SetU32(b, 0x14, GetU32(b, 0x14) | 0x1000); }},
        {"the unused flag that Wine's object reads a block for", true,
         [](std::string& b, const TOffsets&) { SetU32(b, 0x14, GetU32(b, 0x14) | 0x800); }},
    };
    for (const TCase& c : cases) {
        std::string bytes = c.OnReal ? real_ : full_;
        // Taken before the damage, as the walk relies on the very sizes that the damage changes.
        const TOffsets at = Locate(bytes);
        c.Damage(bytes, at);
        // Guards the table itself: a damage that writes the value already there would leave a
        // valid file and test nothing.
        ASSERT_NE(bytes, c.OnReal ? real_ : full_) << c.What;
        EXPECT_FALSE(Read(bytes)) << c.What;
    }
}

// A size below 4 is the terminal block: the link ends there, as it does for the system's
// object, and what a writer put after it is never read.
TEST_F(DamagedShellLinks, WhatFollowsTheTerminalBlockIsNeverRead) {
    // Ends the chain at the first block by shrinking its size. The rest of the block and those
    // after it stay in the file as bytes that nobody reads.
    const auto firstBlock = [](std::uint32_t size) {
        return [size](std::string& b, const TOffsets& at) { SetU32(b, at.Blocks.front(), size); };
    };
    const struct {
        const char* What;
        bool OnReal;
        std::function<void(std::string&, const TOffsets&)> damage;
    } cases[] = {
        {"first extra block of size 0", false, firstBlock(0)},
        {"first extra block of size 1", false, firstBlock(1)},
        {"first extra block of size 3", false, firstBlock(3)},
        {"bytes after the terminal block", true, [](std::string& b, const TOffsets&) { b += "x"; }},
        {"a terminal block before the last blocks", false,
         [](std::string& b, const TOffsets& at) { b.insert(at.Blocks.at(1), 4, '\0'); }},
    };
    for (const auto& c : cases) {
        const std::string& whole = c.OnReal ? real_ : full_;
        std::string bytes = whole;
        c.damage(bytes, Locate(bytes));
        const auto damaged = Read(bytes);
        const auto undamaged = Read(whole);
        ASSERT_TRUE(undamaged) << c.What;
        ASSERT_TRUE(damaged) << c.What;
        // Only the target is compared. The environment target may rightly differ, since in some
        // cases its block now lies behind the end of the chain.
        EXPECT_EQ(Widen(damaged->Target), Widen(undamaged->Target)) << c.What;
    }
}

TEST_F(DamagedShellLinks, EveryTruncationIsRejected) {
    for (const std::string& whole : {real_, full_}) {
        // Covers every length from 0 to one byte short of the whole. The last few cut only into
        // the terminal block, so a file without a complete one is rejected too.
        for (size_t size = 0; size < whole.size(); ++size) EXPECT_FALSE(Read(whole.substr(0, size))) << size;
    }
}

TEST_F(DamagedShellLinks, FilesPastTheSizeCapAreRejected) {
    TShellLinkLayout layout;
    layout.LinkInfo.emplace().LocalBasePath = "C:\\dir\\f.txt";
    const std::string head = ShellLinkBytes(layout);
    // The same link with one extra block that makes the file this long.
    const auto ofSize = [&](size_t size) {
        // The old terminal block is taken off and a new one of the same 4 bytes is put on, so the
        // filler alone makes up the difference: (head - 4) + (size - head) + 4 = size.
        const auto fill = static_cast<std::uint32_t>(size - head.size());
        return head.substr(0, head.size() - 4) + FillerBlock(0x12345678, fill) + std::string(4, '\0');
    };
    // The cap is inclusive: a file of exactly this size is read and one byte more is refused. The
    // link is valid at both sizes, so the length alone decides.
    EXPECT_TRUE(Read(ofSize(MaxShellLinkFileSize)));
    EXPECT_FALSE(Read(ofSize(MaxShellLinkFileSize + 1)));
}

// Randomly damaged copies: a few bytes changed, most in LinkInfo, to values that are often
// near a size or an offset. What the reader accepts reaches Wine's object in the module; it
// must load there without crashing and give the target the reader gives.
// The changed bytes, for a failure's message.
std::string Changes(const std::string& whole, const std::string& damaged) {
    std::string text;
    // The longest entry has 27 characters, with an offset of 16 digits, and a terminator.
    char change[32];
    for (size_t i = 0; i < whole.size() && i < damaged.size(); ++i) {
        if (whole[i] == damaged[i]) continue;
        std::snprintf(change, sizeof change, " 0x%zx: %02x->%02x", i, static_cast<unsigned char>(whole[i]),
                      static_cast<unsigned char>(damaged[i]));
        text += change;
    }
    return text;
}

// The parameter is the seed of the random numbers. Both tests below run once for each seed.
class SeededDamage : public DamagedShellLinks, public testing::WithParamInterface<unsigned> {};

TEST_P(SeededDamage, WhatIsAcceptedTheObjectReadsTheSame) {
    // JEX_DAMAGE_ROUNDS sets the copies of each shortcut for a longer run by hand.
    const char* rounds = std::getenv("JEX_DAMAGE_ROUNDS");
    // The count is for each of the two shortcuts, so 500 makes 1000 files per seed. Text that is
    // no number gives 0, and the check on the accepted count at the end then fails.
    const int copies = rounds ? std::atoi(rounds) : 500;
    // The standard fixes this generator's sequence, and plain remainders are used instead of its
    // distributions, whose results may differ between libraries. A seed therefore repeats the same
    // draws everywhere.
    std::mt19937 random(GetParam());
    int accepted = 0;
    for (const std::string& whole : {real_, full_}) {
        const TOffsets at = Locate(whole);
        for (int round = 0; round < copies; ++round) {
            std::string bytes = whole;
            // One to three changes. They may hit the same place or write the value already there,
            // so a copy can come out undamaged; it must then read the same as well.
            for (int n = 1 + random() % 3; n > 0; --n) {
                // Two changes in three fall in LinkInfo, the others anywhere in the file, which
                // includes LinkInfo again.
                const bool inLinkInfo = random() % 3 != 0;
                const size_t where = inLinkInfo ? at.LinkInfo + random() % at.LinkInfoSize : random() % bytes.size();
                const unsigned kind = random() % 5;
                // Four bytes are written only where they fit. In the last three positions this
                // kind falls through and writes a single 0xFF instead.
                if (kind == 4 && where + 4 <= bytes.size()) {
                    // A small number where a size or an offset may stand.
                    SetU32(bytes, where, random() % 0x200);
                    continue;
                }
                // Kind 1 moves the byte up or down by one: the last term is 0 or 2, giving +1 or
                // -1. The cast wraps, so 0xFF can become 0. The other kinds write a random byte, 0
                // or 0xFF.
                const auto value = static_cast<unsigned char>(kind == 0   ? random()
                                                              : kind == 1 ? bytes[where] + 1 - 2 * (random() % 2)
                                                              : kind == 2 ? 0
                                                                          : 0xFF);
                bytes[where] = static_cast<char>(value);
            }
            const auto link = Read(bytes);
            if (!link) continue;
            ++accepted;
            // Passed so that GetPath copies the last name of the target into it. A name too long
            // that slipped past the reader would show up here.
            WIN32_FIND_DATAW findData;
            const TObjectReading object = ReadThroughObject(bytes, &findData);
            EXPECT_EQ(object.Load, S_OK) << Changes(whole, bytes);
            // Where the reader left the target to the item list, the two are known to differ and
            // are not compared. Load is still checked.
            if (!link->TargetInItemList) {
                EXPECT_EQ(Widen(link->Target), object.Target) << Changes(whole, bytes);
            }
            // The result does not matter. The call makes the shell walk each accepted list, and a
            // list that it cannot walk without crashing ends the test.
            ItemListPath(link->IdList);
        }
    }
    // Most damages change a byte the reader checks; enough are accepted to compare.
    EXPECT_GT(accepted, copies / 25);
}

// Random combinations of what the format has, written by hand: every flag but the one the
// reader rejects, each LinkInfo form, strings and blocks. What the reader accepts, the object
// loads and reads as the reader does.
TEST_P(SeededDamage, RandomStructuresReadAsTheObjectDoes) {
    std::mt19937 random(GetParam());
    // True once in the given number of calls on average. Each call draws from the generator, so
    // adding or moving one changes all that follows for the same seed.
    const auto chance = [&](unsigned inN) { return random() % inN == 0; };
    // These and the Unicode paths are drawn independently. Some pairs match, some are empty on one
    // side and some disagree, so both outcomes of the comparison between the forms occur.
    const char* ansiPaths[] = {"C:\\dir\\f.txt", "", "C:\\", "\\\\server\\share\\f", "C:\\a?b", "%WINDIR%\\x",
                               "C:\\d\\"};
    const char16_t* unicodePaths[] = {u"C:\\dir\\f.txt", u"", u"C:\\\u0395", u"C:\\other"};
    int accepted = 0;
    for (int round = 0; round < 500; ++round) {
        TShellLinkLayout layout;
        // Starts at bit 8 because the lower bits tell which structures follow and how wide the
        // strings are. Set at random, they would contradict the layout.
        for (int bit = 8; bit < 32; ++bit) {
            if (chance(6)) layout.ExtraFlags |= 1u << bit;
        }
        // The reader refuses this flag whatever else the file holds, so leaving it in would spend
        // about one round in six on nothing.
        layout.ExtraFlags &= ~0x800u;
        layout.Unicode = !chance(4);
        layout.FileAttributes = random();
        if (chance(3)) layout.IdList = items_;
        if (!chance(5)) {
            TLinkInfoSpec& info = layout.LinkInfo.emplace();
            // Either the short header of 0x1C, or 0x24, 0x28 or 0x2C. The last two are longer than
            // the fields and must be accepted.
            info.HeaderSize = chance(3) ? 0x24 + 4 * (random() % 3) : 0x1C;
            info.Volume = !chance(5);
            info.DriveType = random() % 7;
            info.VolumeLabel = chance(2) ? "LABEL" : "";
            if (chance(3)) info.VolumeLabelUnicode = u"LABEL";
            info.LocalBasePath = ansiPaths[random() % std::size(ansiPaths)];
            if (chance(2)) info.LocalBasePathUnicode = unicodePaths[random() % std::size(unicodePaths)];
            if (chance(4)) info.CommonPathSuffix = "suffix";
            if (chance(4)) info.CommonPathSuffixUnicode = u"suffix";
            if (chance(3)) {
                TNetworkLinkSpec& network = info.Network.emplace();
                network.NetName = "\\\\server\\share";
                if (chance(2)) network.DeviceName = "X:";
                if (chance(2)) {
                    network.NetNameUnicode = u"\\\\server\\share";
                    network.DeviceNameUnicode = u"X:";
                }
            }
        }
        for (auto& text : layout.Strings) {
            if (chance(3)) text = chance(2) ? u"text" : u"";
        }
        // Up to three blocks in random order. The same kind can occur twice, and blocks come
        // without regard to the flags that announce them.
        for (int blocks = random() % 4; blocks > 0; --blocks) {
            std::string specialFolder = FillerBlock(0xA0000005, 0x10);
            SetU32(specialFolder, 0xC, 0);
            const std::string choices[] = {
                EnvironmentBlock(chance(2) ? "%A%\\ansi" : "", chance(2) ? u"%A%\\wide" : u""),
                EnvironmentBlock("[product]", u"[product]", 0xA0000006),
                EnvironmentBlock("%I%\\icon", u"%I%\\icon", 0xA0000007),
                FillerBlock(0xA0000003, 0x60),
                FillerBlock(0xA0000002, 0xCC),
                FillerBlock(0xA0000009, 0x10 + random() % 40),
                FillerBlock(0xA0000008, 0x88 + random() % 40),
                specialFolder,
                FillerBlock(random(), 8 + random() % 40),
            };
            layout.ExtraBlocks += choices[random() % std::size(choices)];
        }
        const std::string bytes = ShellLinkBytes(layout);
        const auto link = Read(bytes);
        // Some combinations are rightly rejected, such as the installer's flag without its block
        // in first place. Only what the reader accepts has to match the object.
        if (!link) continue;
        ++accepted;
        const TObjectReading object = ReadThroughObject(bytes);
        EXPECT_EQ(object.Load, S_OK) << round;
        if (!link->TargetInItemList) {
            EXPECT_EQ(Widen(link->Target), object.Target) << round;
        }
    }
    // Of 500 rounds more than 100 must be accepted. Otherwise a reader that rejects nearly
    // everything would pass this test.
    EXPECT_GT(accepted, 100);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededDamage, testing::Values(1u, 2u, 3u, 4u, 5u, 6u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             // Names each run after its seed, as Seed3, so a failure tells which
                             // seed to run again by itself.
                             return "Seed" + std::to_string(info.param);
                         });

}  // namespace
