// SPDX-License-Identifier: MIT
// Every body formatter this processor runs, the portable one and any
// vectorised one, against the same slow reference.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "put_body.h"
#include "reference_block.h"

namespace {

// The reference's text after the array's "{".
std::string reference_body(const std::string& data) {
  // Sixteen zero bytes fill the header, so what follows it in the file is exactly `data`.
  std::string block = reference_block(0, std::string(16, '\0') + data);
  // The searched text is five characters long, so + 5 lands just after the brace. The rest runs to
  // the end of the block, so a formatter must write the closing "};" and the blank line too.
  return block.substr(block.find("] =\n{") + 5);
}

// The formatter's text, with the bytes it may overwrite past the end
// checked to stay inside the slack.
std::string formatted(BodyFormatter format, const std::string& data) {
  // No body contains '#', so a stray write shows up as a changed byte.
  std::vector<char> buffer(kBodyCapacity + kBodySlack + 64, '#');
  char* end =
      format(buffer.data(), reinterpret_cast<const unsigned char*>(data.data()),
             static_cast<int>(data.size()));
  // The kBodySlack bytes from `end` on may hold anything; the check starts after them.
  for (auto at = end + kBodySlack - buffer.data();
       at < static_cast<long>(buffer.size()); ++at)
    EXPECT_EQ(buffer[static_cast<std::size_t>(at)], '#') << "past the slack";
  return std::string(buffer.data(), end);
}

std::string random_bytes(std::mt19937& random, int size) {
  std::string data(static_cast<std::size_t>(size), '\0');
  for (char& byte : data) byte = static_cast<char>(random());
  return data;
}

TEST(PutBody, ThisProcessorRunsThePortableFormatter) {
  ASSERT_FALSE(body_formatters().empty());
  EXPECT_STREQ(body_formatters()[0].name, "portable");
}

TEST(PutBody, EveryFormatterMatchesTheReferenceAtTheBoundaries) {
  std::mt19937 random(1);
  for (const NamedBodyFormatter& formatter : body_formatters()) {
    // Rows hold eight bytes, so sizes around multiples of eight matter: 8 fills one row, 9 adds a
    // second row with a single value.
    for (int size :
         {0, 1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, kDataLimit - 9,
          kDataLimit - 8, kDataLimit - 7, kDataLimit - 1, kDataLimit}) {
      std::string data = random_bytes(random, size);
      EXPECT_EQ(formatted(formatter.format, data), reference_body(data))
          << formatter.name << ", size " << size;
    }
  }
}

TEST(PutBody, EveryFormatterMatchesTheReferenceOnEveryByteAndRandomSizes) {
  std::string all_values;
  for (int value = 0; value < 256; ++value)
    all_values += static_cast<char>(value);
  std::mt19937 random(2);
  for (const NamedBodyFormatter& formatter : body_formatters()) {
    EXPECT_EQ(formatted(formatter.format, all_values),
              reference_body(all_values))
        << formatter.name;
    for (int round = 0; round < 100; ++round) {
      // The + 1 makes a full kDataLimit reachable, and 0 as well.
      std::string data =
          random_bytes(random, static_cast<int>(random() % (kDataLimit + 1)));
      // ASSERT ends the test at the first mismatch, so a broken formatter doesn't print up to a
      // hundred long texts.
      ASSERT_EQ(formatted(formatter.format, data), reference_body(data))
          << formatter.name << ", size " << data.size();
    }
  }
}

}  // namespace
