// Items put aside for the page: they come back whole and in order, past the
// memory bound too, and a temporary file that cannot be read back is told,
// never taken for the end.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "report/Spool.h"

namespace report {
namespace {

std::string RecordNumber(std::size_t i) {
    // Of varying length, some longer than the memory bound's share.
    return std::to_string(i) + std::string(i % 7 == 0 ? 3000 : i % 50, 'x');
}

std::FILE* NoFile() { return nullptr; }

// A file that takes the records but cannot give them back.
std::FILE* WriteOnly() {
    static const std::string path = ::testing::TempDir() + "gorvane-spool-write-only";
    return std::fopen(path.c_str(), "wb");
}

TEST(Spool, HandsBackEveryRecordInOrder) {
    struct Case {
        const char* name;
        Spool::Opener open;
        std::size_t count;
    };
    for (const Case& c : {Case{"in memory", nullptr, 100}, Case{"past the bound, in a file", nullptr, 60'000},
                          Case{"past the bound, no file to be had", NoFile, 60'000}}) {
        SCOPED_TRACE(c.name);
        Spool spool(c.open);
        for (std::size_t i = 0; i < c.count; ++i) {
            spool.Put(RecordNumber(i));
        }
        EXPECT_EQ(spool.size(), c.count);
        std::string record;
        std::size_t i = 0;
        for (; spool.Next(record); ++i) {
            ASSERT_EQ(record, RecordNumber(i));
        }
        EXPECT_EQ(i, c.count);
        EXPECT_FALSE(spool.Failed());
    }
}

TEST(Spool, AFileThatCannotBeReadBackIsAFailure) {
    Spool spool(WriteOnly);
    const std::size_t count = 60'000;
    for (std::size_t i = 0; i < count; ++i) {
        spool.Put(RecordNumber(i));
    }
    std::string record;
    std::size_t read = 0;
    while (spool.Next(record)) {
        ++read;
    }
    EXPECT_LT(read, count);
    EXPECT_TRUE(spool.Failed()) << "records were lost without a word";
}

}  // namespace
}  // namespace report
