// What the leak checker judges around kurvo's calls into SDL: not what SDL
// and the libraries behind it allocate inside a call, but everything kurvo
// allocates itself, before and after one. Each case runs in a child process
// that ends through exit(), where LeakSanitizer makes its report.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

bool LeakCheckTurnedOff() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return options != nullptr && std::strstr(options, "detect_leaks=0") != nullptr;
}

// Blocks nothing points to any more, as a forgotten delete leaves them.
[[gnu::noinline]] void LoseBlocks() {
  for (int i = 0; i < 8; ++i) {
    char* volatile block = static_cast<char*>(std::malloc(100));
    block[0] = 1;
  }
}

// The SDL library opened and called, as the window frontend does first.
void CallSdl() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  (void)SDL_WasInit(SDL_INIT_VIDEO);
}

// Leaks of kurvo itself are still found after it called SDL.
TEST(SdlLibraryDeathTest, FindsKurvosOwnLeaksAfterSdl) {
  if (!kLeakChecked || LeakCheckTurnedOff()) {
    GTEST_SKIP() << "the leak checker runs only in the sanitizer build (KURVO_SANITIZE)";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
  EXPECT_EXIT(
      {
        CallSdl();
        LoseBlocks();
        std::exit(0);
      },
      failed, "LeakSanitizer: detected memory leaks");
  EXPECT_EXIT(
      {
        LoseBlocks();
        CallSdl();
        std::exit(0);
      },
      failed, "LeakSanitizer: detected memory leaks");
  EXPECT_EXIT(
      {
        CallSdl();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host
