// TEST_WAIT_SCALE: how many times longer a test waits for the code under test before it fails. ThreadSanitizer slows
// a program 5 to 30 times; a wait ends as soon as what it waits for comes, so only a failing wait takes the longer
// time.
#pragma once

#if defined(__SANITIZE_THREAD__)
constexpr int TEST_WAIT_SCALE = 10;
#else
constexpr int TEST_WAIT_SCALE = 1;
#endif
