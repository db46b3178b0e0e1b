// Loading firmware files into the image and cutting it into blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "protocol/boot/firmware_image.h"
#include "tests/firmware/test_files.h"

using namespace ostrix;
using ostrix::test::Pattern;
using ostrix::test::ScratchFolder;

namespace {

class FirmwareLoad : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();
};

TEST_F(FirmwareLoad, SizesGiveTheirLengthAndBlocks) {
  struct Case {
    size_t size;
    int32_t blocks;
  } cases[] = {
      {1, 1}, {257, 2}, {300, 2}, {512, 2}, {1000, 4}, {131072, 512},
  };
  // Blocks are the size rounded up to 256-byte units: 257 gives 2, 1000 gives 4, 131072 gives 512.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto bytes = Pattern(c.size);
    ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("f.ox5", bytes)),
              static_cast<int32_t>(c.size));
    EXPECT_EQ(image->length, static_cast<int32_t>(c.size));
    // Each load starts the block cursor over at 0.
    EXPECT_EQ(image->nextOffset, 0);
    EXPECT_EQ(image->BlockCount(), c.blocks);
    EXPECT_EQ(std::memcmp(image->bytes, bytes.data(), c.size), 0);
    // The last block is always whole: zeros after the file's end.
    const int32_t last = (c.blocks - 1) * kFirmwareBlockSize;
    const uint8_t* block = image->BlockAt(last);
    ASSERT_NE(block, nullptr);
    // For 300 bytes, last is 256 and bytes 44 to 255 must be zero; for 512 the file fills the last
    // block and nothing is checked.
    for (int32_t i = static_cast<int32_t>(c.size) - last; i < kFirmwareBlockSize; ++i)
      ASSERT_EQ(block[i], 0) << "byte " << i << " of the last block";
  }
}

TEST_F(FirmwareLoad, ShortFileAfterLongOnePadsWithZeros) {
  // The long file fills bytes 257 onward first, so the short load must clear them.
  ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("long.ox4", Pattern(5000, 9))), 5000);
  const auto shortFile = Pattern(257, 3);
  ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("short.ox4", shortFile)), 257);
  EXPECT_EQ(image->bytes[256], shortFile[256]);
  for (size_t i = 257; i < sizeof image->bytes; ++i) ASSERT_EQ(image->bytes[i], 0) << i;
}

TEST_F(FirmwareLoad, RefusedFilesCopyNothing) {
  // The raw loader with a buffer that shows any byte written to it.
  std::vector<uint8_t> buffer(kFirmwareCapacity, 0xAA);
  // 131073 is one byte over the 131072 accepted in SizesGiveTheirLengthAndBlocks.
  EXPECT_EQ(LoadFirmwareFile(folder.Write("big.ox5", Pattern(131073)).c_str(), buffer.data(),
                             kFirmwareCapacity),
            kLoadTooLarge);
  EXPECT_EQ(
      LoadFirmwareFile(folder.Write("empty.ox5", {}).c_str(), buffer.data(), kFirmwareCapacity),
      kLoadEmpty);
  EXPECT_EQ(
      LoadFirmwareFile((folder.Path() + "/missing.ox5").c_str(), buffer.data(), kFirmwareCapacity),
      kLoadNotFound);
  EXPECT_EQ(LoadFirmwareFile(folder.Path().c_str(), buffer.data(), kFirmwareCapacity),
            kLoadNotFound)
      << "a folder is not a firmware file";
  // None of the four refusals touched the 0xAA buffer.
  for (uint8_t b : buffer) ASSERT_EQ(b, 0xAA);

  // Through the image: a refused file leaves zeros and no length behind.
  ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("ok.ox5", Pattern(700))), 700);
  // The refusal also wipes the 700-byte image loaded just before.
  EXPECT_EQ(LoadFirmwareImage(*image, folder.Path() + "/big.ox5"), kLoadTooLarge);
  EXPECT_EQ(image->length, 0);
  EXPECT_FALSE(image->HasNextBlock());
  for (uint8_t b : image->bytes) ASSERT_EQ(b, 0);
}

TEST_F(FirmwareLoad, NonAsciiCharactersBecomeUnderscores) {
  // Each non-ASCII code point, including one outside the 16-bit range, becomes one underscore, and
  // so does an embedded NUL.
  EXPECT_EQ(NarrowAsciiPath(U"/home/d\u00e9p\u00f4t/fw\U0001F600.ox5"), "/home/d_p_t/fw_.ox5");
  EXPECT_EQ(NarrowAsciiPath(std::u32string(U"a\0b", 3)), "a_b");
  // The converted path names the file with underscores in those places.
  folder.Write("caf_.ox5", Pattern(10));
  const std::u32string chosen =
      std::u32string(folder.Path().begin(), folder.Path().end()) + U"/caf\u00e9.ox5";
  // Loading by the converted path finds caf_.ox5, the file written above.
  EXPECT_EQ(LoadFirmwareImage(*image, NarrowAsciiPath(chosen)), 10);
}

TEST_F(FirmwareLoad, PathLongerThanItsBufferIsRefused) {
  // 1023 characters fit the 1024-byte buffer; the file need not exist.
  EXPECT_EQ(LoadFirmwareImage(*image, "/" + std::string(1022, 'a')), kLoadNotFound);
  // 1024 characters leave no room for the terminator in the 1024-byte buffer, so the path is
  // refused before any file lookup.
  EXPECT_EQ(LoadFirmwareImage(*image, "/" + std::string(1023, 'a')), kLoadPathTooLong);
  EXPECT_EQ(image->length, 0);
}

TEST(FirmwareBlocks, OffsetsOutsideTheImageHaveNoBlock) {
  auto image = std::make_unique<FirmwareImage>();
  // Nothing is loaded here, so valid offsets depend on the buffer alone; 130816 is 131072 - 256,
  // the start of the last block.
  EXPECT_EQ(image->BlockAt(0), image->bytes);
  EXPECT_EQ(image->BlockAt(130816), image->bytes + 130816);
  // Negative offsets, offsets that are not multiples of 256, and offsets at or past 131072 all
  // give null.
  for (int32_t bad : {-256, 1, 255, 131072, 131328}) EXPECT_EQ(image->BlockAt(bad), nullptr) << bad;
}

}  // namespace
