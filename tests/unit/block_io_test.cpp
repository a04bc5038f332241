// The threads that read the map ahead and write the CSV behind: every
// byte arrives once and in order, the end and errors are told apart, and
// a failed write stops all writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "block_reader.hpp"
#include "block_writer.hpp"
#include "temp_dir.hpp"

namespace {

std::string read_through(std::FILE* in, std::size_t block_size,
                         std::vector<std::size_t>& sizes)
{
    facetab::BlockReader reader(in, block_size);
    std::string bytes;
    for (;;) {
        const std::string_view block = reader.next();
        sizes.push_back(block.size());
        bytes.append(block);
        if (block.size() < block_size) {
            EXPECT_FALSE(reader.error());
            EXPECT_TRUE(reader.next().empty()) << "nothing after the last block";
            return bytes;
        }
    }
}

TEST(BlockIo, ReaderHandsOverEveryByteInOrder)
{
    const facetab::testing::TempDir dir;
    constexpr std::size_t block = 4096;
    // Empty, shorter than a block, exactly two blocks, two and a half.
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, 2 * block,
                                   2 * block + block / 2}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>('a' + i * 7 % 26);
        }
        const auto path = dir / "map.map";
        facetab::testing::write_file(path, content);
        std::FILE* in = std::fopen(path.string().c_str(), "rb");
        ASSERT_NE(nullptr, in);
        std::vector<std::size_t> sizes;
        EXPECT_EQ(content, read_through(in, block, sizes)) << size;
        std::fclose(in);
        // Whole blocks, then one short block (possibly empty) that ends it.
        ASSERT_EQ(size / block + 1, sizes.size()) << size;
        EXPECT_EQ(size % block, sizes.back()) << size;
    }
}

TEST(BlockIo, ReaderStopsEarlyWithoutWaitingForTheRest)
{
    const facetab::testing::TempDir dir;
    const auto path = dir / "map.map";
    facetab::testing::write_file(path, std::string(1 << 20, 'x'));
    std::FILE* in = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(nullptr, in);
    {
        facetab::BlockReader reader(in, 4096);
        EXPECT_EQ(4096u, reader.next().size());
    }  // destroyed with most of the file unread
    std::fclose(in);
}

TEST(BlockIo, WriterWritesInOrderAndStopsAtTheFirstFailure)
{
    std::string written;
    int calls = 0;
    facetab::BlockWriter writer([&](std::string_view rows, std::error_code& error) {
        ++calls;
        if (rows.find('!') != std::string_view::npos) {
            error = std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        written.append(rows);
        return true;
    });
    facetab::RowBuffer rows;
    std::error_code error;
    for (const char* text : {"one,", "two,", "three,"}) {
        rows.append(text);
        ASSERT_TRUE(writer.hand_over(rows, error));
        EXPECT_TRUE(rows.text().empty());
    }
    ASSERT_TRUE(writer.flush(error));
    EXPECT_EQ("one,two,three,", written);

    rows.append("bad!");
    writer.hand_over(rows, error);  // may fail now or at the next call
    rows.append("four,");
    EXPECT_FALSE(writer.hand_over(rows, error) && writer.flush(error));
    EXPECT_EQ(std::errc::no_space_on_device, error);
    EXPECT_FALSE(writer.flush(error));
    EXPECT_EQ("one,two,three,", written) << "nothing after the failed write";
    EXPECT_EQ(4, calls);
}

}  // namespace
