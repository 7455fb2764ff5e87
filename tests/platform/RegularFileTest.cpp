#include "platform/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "support/Bounded.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// Whatever stands in the file's place, the read returns (a FIFO's open would wait for a writer, a device
// would give bytes without end) and says what it found; memory never grows past the bound.
TEST(RegularFile, AReadReturnsAtOnceWithTheReasonWhateverStandsInTheFilesPlace) {
    constexpr size_t kBound = 4096;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        RegularFileStatus status;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"a small file", [](const fs::path& f) { WriteText(f, "{\"a\": 1}"); }, RegularFileStatus::Ok,
         "{\"a\": 1}", ""},
        {"a file of the bound", [](const fs::path& f) { WriteText(f, std::string(kBound, 'x')); },
         RegularFileStatus::Ok, std::string(kBound, 'x'), ""},
        {"an empty file", [](const fs::path& f) { WriteText(f, ""); }, RegularFileStatus::Ok, "", ""},
        {"a link to a file",
         [](const fs::path& f) {
             WriteText(f.string() + ".target", "linked");
             fs::create_symlink(f.string() + ".target", f);
         },
         RegularFileStatus::Ok, "linked", ""},
        {"no file", [](const fs::path&) {}, RegularFileStatus::Missing, "", "no such file"},
        // The file's folder is a plain file.
        {"a path under a file", [](const fs::path& f) { WriteText(f.parent_path(), "x"); },
         RegularFileStatus::Missing, "", "no such file"},
        {"one byte over the bound", [](const fs::path& f) { WriteText(f, std::string(kBound + 1, 'x')); },
         RegularFileStatus::TooLarge, "", "larger than 4 KiB"},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, RegularFileStatus::NotRegular, "",
         "not a regular file"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         RegularFileStatus::NotRegular, "", "not a regular file"},
        {"a link to the zero device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         RegularFileStatus::NotRegular, "", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = testenv::FreshDir("regular");
        const fs::path file = dir / "sub" / "f";
        fs::create_directory(dir / "sub");
        c.make(file);
        const RegularFileRead read =
            testenv::ReturnsWithin(c.what, [&] { return ReadRegularFile(file, kBound); });
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.Reason(), c.reason);
    }
}

// The events file is opened for appending: a FIFO in its place, with or without a reader at its other end,
// is never written into, and the open does not wait for a reader. A missing file is made, and the
// descriptor given back blocks as an ordinary one does.
TEST(RegularFile, AnOpenForAppendingMakesAMissingFileAndRefusesAFifo) {
    const fs::path dir = testenv::FreshDir("append");
    const RegularFileOpen made = OpenRegularFile(dir / "made", O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(fs::is_regular_file(dir / "made"));
    EXPECT_EQ(::fcntl(made.fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(made.fd);

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "with a reader" : "without a reader");
        const int readEnd = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const RegularFileOpen opened = testenv::ReturnsWithin(
            "append to a FIFO", [&] { return OpenRegularFile(fifo, O_WRONLY | O_CREAT | O_APPEND, 0600); });
        EXPECT_EQ(opened.status, RegularFileStatus::NotRegular);
        EXPECT_EQ(opened.fd, -1);
        if (readEnd >= 0) ::close(readEnd);
    }
}
