// The private profile reader and writer on arbitrary texts: every key the
// viewer keeps is read, one is written, and what was written must read back
// while every other key keeps its value, also once it is removed again. The
// parser runs on the text in memory; one input in 256 goes through a file
// and the profile calls as well, where a write that fails must leave
// the file byte for byte as it was, with nothing beside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "kernel/profile.h"
#include "win/kernel.h"
#include "wintest/kernel.h"

namespace {

constexpr const char* kKeys[] = {"CodeUsed",       "FontUsed",      "BytePerLine", "LineSpace",    "TextColorRed",
                                 "TextColorGreen", "TextColorBlue", "BkColorRed",  "BkColorGreen", "BkColorBlue"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
constexpr const char* kSections[] = {"setting", "SETTING", "other"};

std::string ReadString(const char* section, const char* key, const std::string& file, int16_t room) {
    std::string buf(static_cast<size_t>(room), '\x7f');
    int16_t n = GetPrivateProfileString(section, key, "<none>", buf.data(), room, file.c_str());
    FUZZ_CHECK(n >= 0 && n < room && buf[static_cast<size_t>(n)] == '\0');
    return buf.substr(0, static_cast<size_t>(n));
}

size_t FilesInFolder() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(FuzzFolder().path())) n += e.is_regular_file() ? 1 : 0;
    return n;
}

std::string Value(const std::string& text, const char* section, const char* key) {
    std::string value;
    return plat::ProfileTextValue(text, section, key, &value) ? value : std::string("<none>");
}

void InMemory(std::string text, const char* section, const char* written, const std::string& value) {
    if (!text.empty() && text.back() != '\n') text.push_back('\n');  // as the file reader gives it
    std::string before[kKeyCount];
    for (size_t i = 0; i < kKeyCount; ++i) before[i] = Value(text, section, kKeys[i]);
    plat::ProfileTextEdit(&text, section, written, value.c_str());
    for (size_t i = 0; i < kKeyCount; ++i)
        FUZZ_CHECK(Value(text, section, kKeys[i]) == (kKeys[i] == written ? value : before[i]));
    FUZZ_CHECK(plat::ProfileNumber(Value(text, section, written), 7) ==
               static_cast<UINT>((std::stoi(value) + 65536) % 65536));
    plat::ProfileTextEdit(&text, section, written, nullptr);
    for (size_t i = 0; i < kKeyCount; ++i)
        if (kKeys[i] != written) FUZZ_CHECK(Value(text, section, kKeys[i]) == before[i]);
}

void OnDisk(const uint8_t* data, size_t size, const char* section, const char* written, const std::string& value,
            bool failWrite) {
    const std::string file = FuzzReplace("Orvane.ini", std::string(reinterpret_cast<const char*>(data), size));
    std::string before[kKeyCount];
    for (size_t i = 0; i < kKeyCount; ++i) {
        GetPrivateProfileInt(section, kKeys[i], 7, file.c_str());
        before[i] = ReadString(section, kKeys[i], file, 256);
        // A small buffer gets the start of the same value.
        FUZZ_CHECK(before[i].compare(0, 3, ReadString(section, kKeys[i], file, 4)) == 0);
    }
    const std::string old = ReadAll(file);
    if (failWrite) PlatformTest_FailNextFileWrites(1);
    // Writes are gathered; the flush is where the file is replaced.
    BOOL ok = WritePrivateProfileString(section, written, value.c_str(), file.c_str()) &&
              WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str());
    if (failWrite) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(ReadAll(file) == old);
    } else {
        FUZZ_CHECK(ok);
        for (size_t i = 0; i < kKeyCount; ++i) {
            std::string now = ReadString(section, kKeys[i], file, 256);
            FUZZ_CHECK(now == (kKeys[i] == written ? value : before[i]));
        }
        FUZZ_CHECK(GetPrivateProfileInt(section, written, 7, file.c_str()) ==
                   static_cast<UINT>((std::stoi(value) + 65536) % 65536));
    }
    FUZZ_CHECK(FilesInFolder() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A bare file name would land in the user's own configuration folder.
    setenv("XDG_CONFIG_HOME", FuzzFolder().path().c_str(), 1);
    return 0;
}

// Byte 0 picks the key written; byte 1 the section, whether the input goes
// through a file too (one in 256) and whether that write fails; byte 2 the
// value; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const char* section = kSections[(data[1] & 3) % 3];
    const char* written = kKeys[data[0] % kKeyCount];
    const bool onDisk = (data[1] & 0x7C) == 0 && (data[2] & 7) == 0;
    const std::string value = std::to_string(static_cast<int>(data[2]) - 128);
    InMemory(std::string(reinterpret_cast<const char*>(data + 3), size - 3), section, written, value);
    if (onDisk) OnDisk(data + 3, size - 3, section, written, value, (data[1] & 0x80) != 0);
    return 0;
}
