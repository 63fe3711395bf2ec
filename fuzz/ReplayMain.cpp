// Without libFuzzer, a fuzz target runs as a test: every file of its corpus
// folder, then a fixed number of seeded pseudo-random inputs derived from them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::vector<std::vector<std::uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

  // Mutations of the corpus: flipped bytes, cut tails, random insertions.
  std::mt19937 random(20260101);
  constexpr int kMutations = 2000;
  for (int i = 0; i < kMutations; ++i) {
    std::vector<std::uint8_t> input = corpus.empty() ? std::vector<std::uint8_t>{} : corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[random() % input.size()] = static_cast<std::uint8_t>(random());
          break;
        case 1:
          if (!input.empty()) input.resize(random() % input.size());
          break;
        default:
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(input.empty() ? 0 : random() % input.size()),
                       static_cast<std::uint8_t>(random()));
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %zu corpus files and %d mutations\n", corpus.size(), kMutations);
  return 0;
}
