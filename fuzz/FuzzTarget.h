// What every fuzz target here is: libFuzzer's entry point, which takes one input as bytes, and
// what the targets share. Built with libFuzzer (fuzz/run), the fuzzer's own main drives a target;
// in the other trees ReplayMain.cpp runs the seeds and regression inputs through it once (the
// ctest fuzz.<target>.replay). A target that must set something up first (a temporary root)
// does it in LLVMFuzzerInitialize; a property that does not hold ends the run with Check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

std::string_view Bytes(const std::uint8_t* data, std::size_t size);

// Ends the run (abort, which the fuzzer reports and keeps the input for) when `holds` is false,
// saying which property failed and on what (its bytes written \xHH where not printable).
void Check(bool holds, const char* property, std::string_view detail = {});

// The input cut at its zero bytes: the fields of a target that takes several texts.
std::vector<std::string> Fields(std::string_view bytes);

// The bytes as a line may bring them in reads: `seed` 0 gives one byte a read, any other seed
// pieces of 1 to 16 bytes whose sizes follow from it.
std::vector<std::string_view> Pieces(std::string_view bytes, unsigned seed);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsUtf8(std::string_view text);

// A directory of its own under the temporary directory, made once; removed at exit.
const std::string& TemporaryDirectory();

} // namespace fuzz
