#include "app/run/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace viza {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OutputFile, RefusesWhatIsNotARegularFileAndTouchesNothing) {
    test::TempFolder folder("output");
    const fs::path regular = folder.write("kept.txt", "kept");
    fs::create_directory(folder.path() / "a_folder");
    ASSERT_EQ(::mkfifo((folder.path() / "a_fifo").c_str(), 0600), 0);
    fs::create_symlink(regular, folder.path() / "a_link");
    struct Case {
        fs::path file;
        const char* says;
        fs::file_type stays;
    };
    const Case cases[] = {
        {folder.path() / "a_folder", "is a folder", fs::file_type::directory},
        {folder.path() / "a_fifo", "is a FIFO", fs::file_type::fifo},
        {folder.path() / "a_link", "is a symbolic link", fs::file_type::symlink},
        {"/dev/null", "is a device", fs::file_type::character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OutputFile out;
        std::string error;
        EXPECT_FALSE(out.open(c.file, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(c.file).type(), c.stays);
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.file.string() + ".part")));
    }
    EXPECT_EQ(read_all(regular), "kept");
}

TEST(OutputFile, ReplacesARegularFileOnlyAtCommitAndLeavesNoPartOtherwise) {
    test::TempFolder folder("output");
    const fs::path file = folder.write("out.txt", "old");
    {
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.open(file, error)) << error;
        out.write("new");
        EXPECT_EQ(read_all(file), "old");
        EXPECT_TRUE(fs::exists(file.string() + ".part"));
    }  // dropped without commit: the old file stays, the .part goes
    EXPECT_EQ(read_all(file), "old");
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(file, error)) << error;
    out.write("new");
    // Someone puts a folder where the file was during the run: the commit refuses it.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(out.commit(error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    const fs::path fresh = folder.path() / "fresh.txt";
    ASSERT_TRUE(out.open(fresh, error)) << error;
    out.write("made");
    ASSERT_TRUE(out.commit(error)) << error;
    EXPECT_EQ(read_all(fresh), "made");
    EXPECT_FALSE(fs::exists(fresh.string() + ".part"));
}

}  // namespace
}  // namespace viza
