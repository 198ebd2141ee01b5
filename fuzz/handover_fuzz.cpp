// The hand-over message reader on any bytes a peer may send: a message is
// taken only when it is this instance's display, a NUL and an absolute path
// without a NUL (or nothing), and then the path is exactly what was sent.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/shell.h"

namespace {

constexpr size_t kLongestMessage = 255 + 1 + 4096;
const std::string_view kDisplays[] = {"x11 :0", "x11 :12", "wayland wayland-0", ""};

}  // namespace

// Byte 0 picks this instance's display; the rest is the message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view display = kDisplays[data[0] % 4];
    const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string path = "untouched";
    const bool taken = plat::ReadHandOver(message, display, &path);

    const bool ours = !display.empty() && message.size() > display.size() &&
                      message.substr(0, display.size()) == display && message[display.size()] == '\0';
    const std::string_view rest = ours ? message.substr(display.size() + 1) : std::string_view();
    const bool sound = ours && message.size() <= kLongestMessage && rest.find('\0') == std::string_view::npos &&
                       (rest.empty() || rest[0] == '/');
    FUZZ_CHECK(taken == sound);
    if (taken) FUZZ_CHECK(path == rest);
    else FUZZ_CHECK(path == "untouched");
    return 0;
}
