// quorvel.exe's resources as Windows reads them: Explorer shows the first icon group,
// which must be the program's own icon, and the version block carries the program's
// version data, its strings in their order.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/VersionInfo.h"

namespace {

// The resource types, in their wide form.
const LPCWSTR kGroupIcon = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON
const LPCWSTR kIcon = MAKEINTRESOURCEW(3);        // RT_ICON

// A Windows path for the path ctest gives in Unix form (Wine's Z: drive is /).
std::wstring programPath()
{
    const char* path = std::getenv("QUORVEL_EXE");
    if (path == nullptr)
        return {};
    std::wstring wide;
    if (path[0] == '/')
        wide = L"Z:";
    for (const char* p = path; *p; ++p)
        wide.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return wide;
}

// The program loaded as data, so that its resources can be read without running it.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring path = programPath();
        ASSERT_FALSE(path.empty()) << "ctest names the program in QUORVEL_EXE";
        m_path = path;
        m_module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr) << "error " << GetLastError();
    }
    void TearDown() override
    {
        if (m_module)
            FreeLibrary(m_module);
    }

    std::vector<unsigned char> resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC found = FindResourceW(m_module, name, type);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(m_module, found);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
        return std::vector<unsigned char>(bytes, bytes + SizeofResource(m_module, found));
    }

    // The images of an icon group, in the group's order.
    std::vector<std::vector<unsigned char>> iconImages(LPCWSTR group) const
    {
        const std::vector<unsigned char> directory = resource(kGroupIcon, group);
        std::vector<std::vector<unsigned char>> images;
        if (directory.size() < 6)
            return images;
        const unsigned count = directory[4] | (directory[5] << 8);
        for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= directory.size(); ++i) {
            const unsigned char* entry = directory.data() + 6 + 14 * i;
            const unsigned id = entry[12] | (entry[13] << 8);
            images.push_back(resource(kIcon, MAKEINTRESOURCEW(id)));
        }
        return images;
    }

    std::wstring m_path;
    HMODULE m_module = nullptr;
};

BOOL CALLBACK collectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(list);
    names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name))
                                          : std::wstring(name));
    return TRUE;
}

TEST_F(ProgramResources, TheFirstIconGroupIsTheProgramsIcon)
{
    std::vector<std::wstring> groups;
    ASSERT_TRUE(EnumResourceNamesW(m_module, kGroupIcon, collectName, reinterpret_cast<LONG_PTR>(&groups)));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), L"QUORVEL") << "Explorer shows the first group";
    // Icon 128 is the same picture.
    const auto first = iconImages(groups.front().c_str());
    const auto numbered = iconImages(MAKEINTRESOURCEW(128));
    ASSERT_EQ(numbered.size(), 3u) << "16, 32 and 48 pixels";
    EXPECT_EQ(first, numbered);
    // wxWidgets' default icon is still there, after the program's.
    EXPECT_NE(std::find(groups.begin(), groups.end(), L"WXICON_AAA"), groups.end());
}

TEST_F(ProgramResources, ExtractedIconIsTheProgramsIcon)
{
    // The shell's own way to the icon Explorer shows: index 0.
    HICON large = nullptr;
    ASSERT_EQ(ExtractIconExW(m_path.c_str(), 0, &large, nullptr, 1), 1u);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(large, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(large);
    // Index 0 is the named group, which is the program's (see above); the default icon
    // of wxWidgets would be found at a later index.
    EXPECT_GT(ExtractIconExW(m_path.c_str(), -1, nullptr, nullptr, 0), 1u);
}

// One node of a version block: its key, its value's bytes and its children.
struct VersionNode {
    std::wstring key;
    std::vector<unsigned char> value;
    std::vector<VersionNode> children;
};

std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Parses the node at `offset`; returns the offset after it.
std::size_t parseNode(const std::vector<unsigned char>& data, std::size_t offset, VersionNode& node)
{
    auto word = [&](std::size_t at) -> unsigned { return data[at] | (data[at + 1] << 8); };
    const std::size_t length = word(offset);
    const std::size_t valueLength = word(offset + 2);
    const bool text = word(offset + 4) == 1;
    const std::size_t end = offset + length;
    std::size_t at = offset + 6;
    while (at + 1 < end && word(at) != 0) {
        node.key.push_back(static_cast<wchar_t>(word(at)));
        at += 2;
    }
    at = align4(at + 2);
    const std::size_t valueBytes = text ? valueLength * 2 : valueLength;
    if (at + valueBytes <= end)
        node.value.assign(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + valueBytes));
    at = align4(at + valueBytes);
    while (at + 6 <= end) {
        VersionNode child;
        const std::size_t next = parseNode(data, at, child);
        if (next <= at)
            break;
        node.children.push_back(std::move(child));
        at = align4(next);
    }
    return end;
}

std::wstring textOf(const VersionNode& node)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(node.value[i] | (node.value[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::wstring wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

TEST_F(ProgramResources, VersionBlockCarriesTheProgramsData)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0x20u);
    EXPECT_EQ(fixed->dwFileOS, 0x4u);
    EXPECT_EQ(fixed->dwFileType, 0x1u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);

    WORD* translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &translationSize));
    ASSERT_EQ(translationSize, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04E4);

    // The string table and its keys, in their order, read from the raw block.
    VersionNode root;
    parseNode(data, 0, root);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    const VersionNode* table = nullptr;
    for (const VersionNode& child : root.children) {
        if (child.key == L"StringFileInfo" && !child.children.empty())
            table = &child.children.front();
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->key, L"040904e4");
    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"Comments", L"Quorvel"},
        {L"CompanyName", wide(QUORVEL_COMPANY_NAME)},
        {L"FileDescription", L"Quorvel"},
        {L"FileVersion", L"1.0.0.1"},
        {L"InternalName", L"Quorvel.exe"},
        {L"LegalCopyright", wide(QUORVEL_LEGAL_COPYRIGHT)},
        {L"OriginalFilename", L"Quorvel.exe"},
        {L"ProductName", L"Quorvel"},
        {L"ProductVersion", L"1.0.0.1"},
        {L"SpecialBuild", wide(QUORVEL_SPECIAL_BUILD)},
    };
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    for (const VersionNode& entry : table->children)
        strings.emplace_back(entry.key, textOf(entry));
    EXPECT_EQ(strings, expected);
}

}  // namespace
