// The module file as the loader sees it: it may import only system DLLs (the C++ runtime is
// linked in statically), and it exports the entry points by their plain names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/jex_module.h"

namespace {

// Reads a PE file's import and export names straight from its bytes.
class TPeImage {
public:
    // The fields are initialised before the constructor's body runs, so Parse finds bytes_ filled.
    // Bytes that are empty or not a PE file leave valid_ false, which both tests assert before
    // they look at the lists.
    explicit TPeImage(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

    bool valid() const { return valid_; }
    WORD machine() const { return machine_; }
    const std::vector<std::string>& imports() const { return imports_; }
    const std::vector<std::string>& exports() const { return exports_; }

private:
    // Gives null when a T at this offset would run past the end of the file, so callers test the
    // pointer and not the offset. The pointer holds only as long as bytes_ keeps its buffer.
    template <typename T>
    const T* At(size_t offset) const {
        return offset + sizeof(T) <= bytes_.size() ? reinterpret_cast<const T*>(bytes_.data() + offset) : nullptr;
    }

    // The file offset of a relative virtual address, through the section table.
    size_t FileOffset(DWORD rva) const {
        for (const IMAGE_SECTION_HEADER* section : sections_) {
            // The size in the file is rounded up to the file alignment and the size in memory is
            // not, so either can be the larger one.
            const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            // With VirtualAddress 0x1000 and PointerToRawData 0x400, rva 0x1234 becomes 0x234 +
            // 0x400 = 0x634.
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        // An address in no section gives the file's length. At then returns null and StringAt an
        // empty string, so callers need no separate error value.
        return bytes_.size();
    }

    std::string StringAt(DWORD rva) const {
        const size_t offset = FileOffset(rva);
        if (offset >= bytes_.size()) return {};
        const size_t end = bytes_.find('\0', offset);
        return bytes_.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
    }

    // Goes from header to header, each giving the place of the next. The section table has to be
    // read before the directories, because FileOffset searches sections_. Every early return
    // leaves valid_ false.
    void Parse() {
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
        const size_t ntOffset = static_cast<size_t>(dos->e_lfanew);
        const auto* signature = At<DWORD>(ntOffset);
        const auto* header = At<IMAGE_FILE_HEADER>(ntOffset + 4);
        if (!signature || *signature != IMAGE_NT_SIGNATURE || !header) return;
        machine_ = header->Machine;
        const size_t optionalOffset = ntOffset + 4 + sizeof(IMAGE_FILE_HEADER);
        const auto* magic = At<WORD>(optionalOffset);
        if (!magic) return;
        // The 32-bit and 64-bit optional headers hold DataDirectory at different offsets, so the
        // file's own magic number picks the layout.
        const IMAGE_DATA_DIRECTORY* directories = nullptr;
        if (*magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
            if (const auto* optional = At<IMAGE_OPTIONAL_HEADER32>(optionalOffset)) directories = optional->DataDirectory;
        } else if (*magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            if (const auto* optional = At<IMAGE_OPTIONAL_HEADER64>(optionalOffset)) directories = optional->DataDirectory;
        }
        if (!directories) return;
        // The file header states the length of the optional header; the section table starts right
        // after it.
        const size_t sectionOffset = optionalOffset + header->SizeOfOptionalHeader;
        for (WORD i = 0; i < header->NumberOfSections; ++i)
            if (const auto* section = At<IMAGE_SECTION_HEADER>(sectionOffset + i * sizeof(IMAGE_SECTION_HEADER)))
                sections_.push_back(section);

        const IMAGE_DATA_DIRECTORY& importDirectory = directories[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The import table carries no count: it ends at a descriptor whose Name is 0, or here also
        // at the end of the file.
        for (size_t offset = FileOffset(importDirectory.VirtualAddress);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(offset);
            if (!descriptor || descriptor->Name == 0) break;
            imports_.push_back(StringAt(descriptor->Name));
        }
        const IMAGE_DATA_DIRECTORY& exportDirectory = directories[IMAGE_DIRECTORY_ENTRY_EXPORT];
        const auto* exported = At<IMAGE_EXPORT_DIRECTORY>(FileOffset(exportDirectory.VirtualAddress));
        if (exportDirectory.VirtualAddress && exported) {
            // The name table holds relative addresses, so each name takes two translations: one to
            // find the table, one to find the text. Functions exported by ordinal alone have no
            // entry in it.
            for (DWORD i = 0; i < exported->NumberOfNames; ++i)
                if (const auto* name = At<DWORD>(FileOffset(exported->AddressOfNames) + i * sizeof(DWORD)))
                    exports_.push_back(StringAt(*name));
        }
        // Also reached when no import or export was found, so a test that needs names must check
        // the list itself.
        valid_ = true;
    }

    std::string bytes_;
    bool valid_ = false;
    WORD machine_ = 0;
    // These point into bytes_ and are used only while Parse runs.
    std::vector<const IMAGE_SECTION_HEADER*> sections_;
    std::vector<std::string> imports_;
    std::vector<std::string> exports_;
};

std::string Lower(std::string text) {
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TPeImage BuiltModule() { return TPeImage(jex::test::ReadFileBytes(jex::test::BuiltModulePath())); }

TEST(ModuleImage, ImportsSystemLibrariesOnly) {
    const TPeImage image = BuiltModule();
    ASSERT_TRUE(image.valid());
    // The module must have the same bitness as the test program: 4-byte pointers call for an I386
    // image.
    EXPECT_EQ(image.machine(), sizeof(void*) == 4 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64);
    const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll",   "shell32.dll",
                                          "ole32.dll",    "oleaut32.dll", "advapi32.dll", "shlwapi.dll",
                                          "comctl32.dll", "msvcrt.dll"};
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(image.imports().empty());
    for (const std::string& library : image.imports())
        EXPECT_TRUE(system.count(Lower(library))) << library << " is not a system library";
}

TEST(ModuleImage, ExportsTheEntryPointsByTheirPlainNames) {
    const TPeImage image = BuiltModule();
    ASSERT_TRUE(image.valid());
    const std::set<std::string> exported(image.exports().begin(), image.exports().end());
    for (const char* name : {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer", "ShowAboutBox"})
        EXPECT_TRUE(exported.count(name)) << name << " is not exported by its plain name";
    // 32-bit stdcall functions are decorated by default with the size of their arguments, as in
    // _DllGetClassObject@12; COM looks the entry points up by the plain name.
    for (const std::string& name : exported)
        EXPECT_EQ(name.find('@'), std::string::npos) << name << " is decorated";
}

}  // namespace
