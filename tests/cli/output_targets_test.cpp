// What the name a CSV or a table is written to stands for decides how it
// is written: a regular file (or nothing) is replaced complete or not at
// all, a link is followed and stays a link, a device or a FIFO is written
// straight into, a directory is an error before anything is converted,
// and a table that is one of the run's maps is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

const std::string map_a =
    "// brush 0\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/floor 0 0 0 1 1 0 0 0\n}\n";
const std::string map_b =
    "// brush 0\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b/wall 0 0 0 1 1 0 0 0\n}\n";

void write_maps(const TempDir& dir)
{
    write_file(dir / "a.map", map_a);
    write_file(dir / "b.map", map_b);
}

// The two ways a run writes: one table of both maps, or a CSV beside a
// map. `target` is the name written to, relative to the run's directory.
struct Way {
    const char* name;
    std::vector<std::string> args;
    std::string target;
};

const Way table_way{"a table", {"a.map", "b.map", "-o", "t.csv"}, "t.csv"};
const Way beside_way{"a CSV beside its map", {"a.map"}, "a.csv"};

// What a run writes when its target is a new regular file.
std::string reference_bytes(const Way& way)
{
    TempDir dir;
    write_maps(dir);
    const auto result = facetab_in(dir, way.args);
    EXPECT_EQ(0, result.status) << result.err;
    return read_file(dir / way.target);
}

TEST(OutputTargets, DirectoryOrNoPlaceIsAnErrorBeforeAnyMap)
{
    struct Case {
        const char* name;
        std::string table;  // the name after -o
        std::string error;
    };
    const Case cases[] = {
        {"a folder", "dd", "Error opening output file: Is a directory\n"},
        {"a folder with a separator", "dd/",
         "Error opening output file: Is a directory\n"},
        {"the current folder", ".", "Error opening output file: Is a directory\n"},
        {"an empty name", "", "Error opening output file: No such file or directory\n"},
#ifdef _WIN32
        {"a missing folder", "none/t.csv",
         "Error opening output file: Path not found\n"},
#else
        {"a missing folder", "none/t.csv",
         "Error opening output file: No such file or directory\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_maps(dir);
        fs::create_directory(dir / "dd");
        const auto result = facetab_in(dir, {"a.map", "b.map", "all", "-o", c.table});
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("", result.out);  // no map was started
        EXPECT_EQ(c.error, result.err);
        EXPECT_EQ("a.map\nb.map\ndd\n", list_dir(dir.path()));
        EXPECT_EQ("", list_dir(dir / "dd"));
    }

    // A CSV beside its map whose name is a folder's: that map's error.
    TempDir dir;
    write_maps(dir);
    fs::create_directory(dir / "a.csv");
    const auto result = facetab_in(dir, {"a.map", "b.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Error opening output file: Is a directory\n", result.err);
    EXPECT_EQ(read_file(dir / "b.csv"), reference_bytes(Way{"", {"b.map"}, "b.csv"}));
    EXPECT_TRUE(fs::is_directory(dir / "a.csv"));
}

TEST(OutputTargets, TableThatIsOneOfTheMapsIsRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string table;
        bool posix_only;
    };
    const Case cases[] = {
        {"a map named after it", {"a.map", "b.map", "-o", "a.map"}, "a.map", false},
        {"another spelling",
         {"a.map", "b.map", "all", "--output=./b.map"},
         "./b.map",
         false},
        {"a pattern's match", {"*.map", "all", "-o", "b.map"}, "b.map", false},
        {"a single map", {"a.map", "-o", "a.map"}, "a.map", false},
        {"a hard link to a map", {"a.map", "b.map", "-o", "hard.csv"}, "hard.csv", false},
        {"a symbolic link to a map",
         {"b.map", "a.map", "-o", "soft.csv"},
         "soft.csv",
         true},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        if (c.posix_only) {
            continue;  // symbolic links need a privilege on Windows
        }
#endif
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_maps(dir);
        fs::create_hard_link(dir / "a.map", dir / "hard.csv");
        if (c.posix_only) {
            fs::create_symlink("a.map", dir / "soft.csv");
        }
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("Error: the table " + c.table + " is one of the maps\n", result.err);
        EXPECT_EQ(map_a, read_file(dir / "a.map"));
        EXPECT_EQ(map_b, read_file(dir / "b.map"));
        EXPECT_FALSE(fs::exists(dir / "a.csv") || fs::exists(dir / "b.csv"));
    }
}

#ifdef _WIN32
TEST(OutputTargets, DeviceNameIsWrittenStraightInto)
{
    TempDir dir;
    write_maps(dir);
    for (const char* device : {"NUL", "nul"}) {
        const auto result = facetab_in(dir, {"a.map", "b.map", "-o", device});
        EXPECT_EQ(0, result.status) << device;
        EXPECT_EQ("", result.err) << device;
        EXPECT_NE(std::string::npos, result.out.find(std::string("Output saved to: ") + device))
            << device;
    }
    EXPECT_EQ("a.map\nb.map\n", list_dir(dir.path()));
}
#else

// What `path` is: "file", "link to X", "fifo", "char device", "missing".
std::string kind_of(const fs::path& path)
{
    const auto status = fs::symlink_status(path);
    if (fs::is_symlink(status)) {
        return "link to " + fs::read_symlink(path).string();
    }
    if (fs::is_regular_file(status)) {
        return "file";
    }
    if (fs::is_fifo(status)) {
        return "fifo";
    }
    if (fs::is_character_file(status)) {
        return "char device";
    }
    return fs::exists(status) ? "other" : "missing";
}

// Every kind of target, for a table and for a CSV beside its map: the
// bytes land where the name leads, and what stood at the name stays what
// it was.
TEST(OutputTargets, EachKindOfTargetIsWrittenWhereItLeads)
{
    enum class Kind { regular, link_to_file, dangling_link, fifo, link_to_device };
    struct Case {
        const char* name;
        Kind kind;
        std::string kind_after;  // what stands at the target's name after the run
    };
    const Case cases[] = {
        {"an old regular file", Kind::regular, "file"},
        {"a link to a file", Kind::link_to_file, "link to sub/real.csv"},
        {"a link to nothing yet", Kind::dangling_link, "link to sub/new.csv"},
        {"a FIFO", Kind::fifo, "fifo"},
        {"a link to a device", Kind::link_to_device, "link to /dev/null"},
    };
    for (const Way& way : {table_way, beside_way}) {
        const std::string expected = reference_bytes(way);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            TempDir dir;
            write_maps(dir);
            fs::create_directory(dir / "sub");
            const fs::path target = dir / way.target;
            int fifo = -1;
            switch (c.kind) {
            case Kind::regular:
                write_file(target, "old\n");
                fs::permissions(target, fs::perms(0640));
                break;
            case Kind::link_to_file:
                write_file(dir / "sub" / "real.csv", "old\n");
                fs::create_symlink("sub/real.csv", target);
                break;
            case Kind::dangling_link:
                fs::create_symlink("sub/new.csv", target);
                break;
            case Kind::fifo:
                ASSERT_EQ(0, ::mkfifo(target.c_str(), 0644));
                // Held open for reading and writing, so that opening it to
                // write never waits and the bytes wait in the pipe's buffer.
                fifo = ::open(target.c_str(), O_RDWR | O_NONBLOCK);
                ASSERT_GE(fifo, 0);
                break;
            case Kind::link_to_device:
                fs::create_symlink("/dev/null", target);
                break;
            }
            const auto result = facetab_in(dir, way.args);
            EXPECT_EQ(0, result.status) << result.err;
            EXPECT_EQ("", result.err);
            EXPECT_EQ(c.kind_after, kind_of(target));
            switch (c.kind) {
            case Kind::regular:
                EXPECT_EQ(expected, read_file(target));
                EXPECT_EQ(fs::perms(0640),
                          fs::status(target).permissions() & fs::perms::mask);
                break;
            case Kind::link_to_file:
                EXPECT_EQ(expected, read_file(dir / "sub" / "real.csv"));
                break;
            case Kind::dangling_link:
                EXPECT_EQ(expected, read_file(dir / "sub" / "new.csv"));
                break;
            case Kind::fifo: {
                std::string got(1 << 16, '\0');
                const ssize_t count = ::read(fifo, got.data(), got.size());
                got.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
                ::close(fifo);
                EXPECT_EQ(expected, got);
                break;
            }
            case Kind::link_to_device:
                EXPECT_EQ("char device", kind_of("/dev/null"));
                break;
            }
            // No temporary file is left beside the target.
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                EXPECT_EQ(std::string::npos,
                          entry.path().filename().string().find(".facetab-"));
            }
        }
    }
    // A device that takes no bytes is a write error, reported as one.
    TempDir dir;
    write_maps(dir);
    const auto full = facetab_in(dir, {"a.map", "-o", "/dev/full"});
    EXPECT_EQ(1, full.status);
    EXPECT_EQ("Error writing output file: No space left on device\n", full.err);
}

// A table named by a link to standard output, here a pipe, is standard
// output, as -o - is: the messages go to the error stream.
TEST(OutputTargets, TableThroughALinkToStandardOutputIsStandardOutputsAlone)
{
    TempDir dir;
    write_maps(dir);
    fs::create_symlink("/proc/self/fd/1", dir / "out");
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProcessLimits limits;
    limits.stdout_path = pipe.string();
    const auto result = facetab_in(dir, {"a.map", "b.map", "-o", "out"}, limits);
    std::string got(1 << 16, '\0');
    const ssize_t count = ::read(reader, got.data(), got.size());
    got.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    ::close(reader);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(reference_bytes(table_way), got);
    EXPECT_EQ(converted("a.map", "standard output") +
                  converted("b.map", "standard output") + "All files processed.\n",
              result.err);
    EXPECT_EQ("link to /proc/self/fd/1", kind_of(dir / "out"));
}

// A device node itself, as `-o /dev/null` names one: written into, never
// replaced. Making one needs root.
TEST(OutputTargets, DeviceNodeIsWrittenStraightInto)
{
    TempDir dir;
    write_maps(dir);
    const fs::path node = dir / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device node needs root (" << std::strerror(errno)
                     << ")";
    }
    for (const Way& way : {table_way, beside_way}) {
        SCOPED_TRACE(way.name);
        std::vector<std::string> args = way.args;
        if (way.target == "t.csv") {
            args.back() = "null";
        } else {
            fs::create_symlink("null", dir / "a.csv");
        }
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("char device", kind_of(node));
    }
}
#endif

}  // namespace
