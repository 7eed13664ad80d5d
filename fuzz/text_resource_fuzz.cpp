// Text resources are read by paths written in game data. Whatever the path, the reader returns
// nothing or the text of a file inside the resources folder: never a file outside it (a secret
// beside the folder, reachable by "..", an absolute path or a link), never a hang on a pipe.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path base;
    Folder() {
        base = fs::temp_directory_path() / ("viza_text_fuzz_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "resources" / "隐私政策清单文本");
        std::ofstream(base / "resources" / "隐私政策清单文本" / "权限清单.txt") << "inside";
        std::ofstream(base / "resources" / "plain.json") << "inside";
        std::ofstream(base / "secret.txt") << "SECRET";
        fs::create_symlink(base / "secret.txt", base / "resources" / "link.txt");
        fs::create_symlink(base / "resources" / "plain.json", base / "resources" / "alias.txt");
        ::mkfifo((base / "resources" / "pipe.txt").c_str(), 0600);
    }
    ~Folder() { fs::remove_all(base); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    static viza::Log log;
    static viza::Resources resources(folder.base / "resources", log);
    log.set_enabled(false);
    const auto text = resources.load_text(std::string(reinterpret_cast<const char*>(data), size));
    if (text && *text != "inside") {
        std::abort();
    }
    return 0;
}
